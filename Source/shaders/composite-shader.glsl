
// The print: the sprite overlay laid over the world pass (sprites behind the scene's surface
// hidden), melted while the space is wide, washed toward paper, grained, and printed as two
// layers of halftone dots in eight inks. Also prints the map (an opaque overlay that nothing
// hides). Coordinates are pixels from the viewport's lower-left corner.
uniform sampler2D uScene;   // colour, depth in alpha
uniform sampler2D uOv;      // premultiplied colour, row 0 at the top
uniform sampler2D uOvD;     // premultiplied depth grey, row 0 at the top
uniform vec2 uRes;
uniform vec2 uOff;
uniform float uT;
uniform float uDot;
uniform float uChr;
uniform float uWash;
uniform float uLife;
uniform float uWarp;
uniform vec3 uInk[8];

const vec3 PAPER = vec3(0.98, 0.976, 0.965);

// The engine terrain's hash, operation for operation.
float hash(vec2 p)
{
    vec2 q = fract(p * vec2(123.34, 456.21));
    float s = q.x * (q.x + 45.32) + q.y * (q.y + 45.32);
    q = q + s;
    return fract(q.x * q.y);
}

vec2 melt(vec2 p)
{
    if (uWarp <= 0.0) return p;
    float a = uWarp;
    float s = uRes.y / 480.0;
    float x = p.x / s;
    float y = p.y / s;
    p.x += a * s * (7.0 * sin(0.021 * y + 0.55 * uT) + 4.0 * sin(0.047 * y - 0.33 * uT));
    p.y += a * s * (9.0 * sin(0.017 * x + 0.4 * uT)
                    + 14.0 * (0.5 + 0.5 * sin(0.006 * x + 0.13 * uT)) * sin(0.21 * uT + 0.011 * x));

    // Now and then whole bands jump sideways.
    float gt = floor(6.0 * uT);
    if (hash(vec2(gt, 3.7)) >= 0.94)
    {
        float band = floor(p.y / (0.07 * uRes.y));
        if (hash(vec2(band, gt)) >= 0.55)
            p.x += a * (hash(vec2(band + 9.0, gt)) - 0.5) * 0.14 * uRes.x;
    }
    return p;
}

// The depth grey of an overlay texel. The image is premultiplied, so an antialiased edge
// holds grey x coverage: divided back out, a hidden sprite's edge stays as deep as its body.
float overlayDepth(vec4 d)
{
    return d.a > 0.0 ? d.r / d.a : 0.0;
}

vec4 comp(vec2 p)
{
    vec2 uv = clamp(melt(p) / uRes, 0.0, 1.0);
    vec4 scene = texture2D(uScene, uv);
    vec2 ov = vec2(uv.x, 1.0 - uv.y);
    vec4 over = texture2D(uOv, ov);

    if (overlayDepth(texture2D(uOvD, ov)) > scene.a + 0.012)
        over = vec4(0.0);

    return vec4(scene.rgb * (1.0 - over.a) + over.rgb, over.a);
}

vec3 layer(vec3 o, vec2 fc, vec2 off, float seed, float share)
{
    vec2 base = floor(fc / uDot + off);

    for (int j = -1; j <= 1; j++)
    {
        for (int i = -1; i <= 1; i++)
        {
            vec2 cell = base + vec2(float(i), float(j));
            float life = floor(uT * uLife + 29.0 * hash(cell + seed));
            vec2 jit = vec2(hash(cell + 0.37 * life + seed), hash(1.31 * cell + 0.71 * life + seed + 5.0)) - 0.5;
            vec2 centre = (cell + 0.5 + 0.55 * jit - off) * uDot;
            vec3 want = max(PAPER - comp(centre).rgb, 0.0);

            // The two inks whose direction from paper best matches what the picture wants.
            float lw = length(want);
            float best = -2.0;
            float second = -2.0;
            vec3 bestInk = uInk[0];
            vec3 secondInk = uInk[0];

            for (int k = 0; k < 8; k++)
            {
                vec3 d = PAPER - uInk[k];
                float c = dot(want, d) / max(lw * length(d), 1.0e-6);
                if (c > best)
                {
                    second = best;
                    secondInk = bestInk;
                    best = c;
                    bestInk = uInk[k];
                }
                else if (c > second)
                {
                    second = c;
                    secondInk = uInk[k];
                }
            }

            float useSecond = 0.5 * uChr * clamp(1.0 - 6.0 * (best - second), 0.0, 1.0) + 0.12 * uChr;
            vec3 ink = hash(2.17 * cell + life + seed + 9.0) < useSecond ? secondInk : bestInk;
            vec3 d = PAPER - ink;
            float cov = clamp(dot(want, d) / dot(d, d), 0.0, 1.0);

            if (cov >= 0.02)
            {
                float r = 0.80 * uDot * sqrt(cov * share) * (0.85 + 0.3 * hash(cell + life + seed + 3.0));
                float k = 1.0 - smoothstep(r - 0.6, r + 0.6, distance(fc, centre));
                o = mix(o, ink, 0.93 * k);
            }
        }
    }
    return o;
}

void main()
{
    vec2 fc = gl_FragCoord.xy - uOff;
    vec4 c = comp(fc);
    float w = mix(uWash, max(uWash, 0.72), c.a);
    vec3 o = mix(PAPER, c.rgb, w);
    o += (hash(fc) - 0.5) * 0.018;
    float sh = 1.0 - 0.75 * w;
    o = layer(o, fc, vec2(0.0, 0.0), 1.7, 0.50 * sh);
    o = layer(o, fc, vec2(0.5, 0.5), 7.3, 0.40 * sh);
    gl_FragColor = vec4(clamp(o, 0.0, 1.0), 1.0);
}
