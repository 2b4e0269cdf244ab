
// The composite: the world pass with the sprite overlay laid over it, sprites behind the
// scene's surface hidden.
uniform sampler2D uScene;
uniform sampler2D uOv;
uniform sampler2D uOvD;
uniform vec2 uRes;
uniform vec2 uOff;
uniform float uT;
uniform float uDot;
uniform float uChr;
uniform float uWash;
uniform float uLife;
uniform float uWarp;
uniform vec3 uInk[8];

// Every input the print stage reads, folded into one number so that each stays in use.
float inputsInUse()
{
    float k = uT + uDot + uChr + uWash + uLife + uWarp;
    for (int i = 0; i < 8; i++) k += dot(uInk[i], vec3(1.0));
    return k;
}

void main()
{
    vec2 fc = gl_FragCoord.xy - uOff;
    vec2 uv = clamp(fc / uRes, 0.0, 1.0);
    vec4 scene = texture2D(uScene, uv);
    vec2 ov = vec2(uv.x, 1.0 - uv.y);
    vec4 over = texture2D(uOv, ov);

    if (texture2D(uOvD, ov).r > scene.a + 0.012)
        over = vec4(0.0);

    vec3 c = scene.rgb * (1.0 - over.a) + over.rgb;
    c += 1.0e-4 * sin(inputsInUse());
    gl_FragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
