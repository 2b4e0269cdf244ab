
// The world pass: sky, sea and the picked isles as flat discs, with the hit distance in alpha.
uniform vec2 uRes;
uniform vec3 uCam;
uniform vec3 uF;
uniform vec3 uR;
uniform vec3 uU;
uniform vec3 uSun;
uniform vec4 uEnv;
uniform vec4 uSky;
uniform float uT;
uniform float uCall;
uniform float uQ;
uniform vec4 uI[12];
uniform vec4 uJ[12];
uniform int uN;
uniform vec2 uPrec;
uniform vec4 uSp[3];
uniform vec4 uBub;
uniform vec4 uPf[8];
uniform vec4 uCl[6];
uniform vec4 uFgs[3];
uniform vec3 uC;
uniform float uCR;
uniform vec3 uB;
uniform vec4 uWx;
uniform vec4 uL[16];
uniform vec4 uM[16];
uniform int uLn;
uniform vec4 uG[12];
uniform int uGn;
uniform float uGk;

const vec3 PAPER = vec3(0.98, 0.976, 0.965);

vec3 landColour(float type)
{
    if (type < 0.5) return vec3(0.90, 0.82, 0.60);
    if (type < 1.5) return vec3(0.38, 0.49, 0.22);
    if (type < 2.5) return vec3(0.56, 0.54, 0.58);
    if (type < 3.5) return vec3(0.95, 0.97, 0.98);
    if (type < 4.5) return vec3(0.34, 0.25, 0.24);
    return vec3(0.92, 0.86, 0.68);
}

vec3 skyColour(vec3 rd, float day)
{
    float up = clamp(rd.y, 0.0, 1.0);
    vec3 c = mix(vec3(0.97, 0.80, 0.70), vec3(0.36, 0.40, 0.74), pow(up, 0.62));
    c = mix(c, vec3(1.0, 0.88, 0.76), 0.7 * exp(-11.0 * up));
    float s = max(dot(rd, uSun), 0.0);
    c += vec3(1.0, 0.72, 0.46) * (0.28 * pow(s, 6.0) + 0.8 * pow(s, 400.0)) * day;
    return mix(vec3(0.10, 0.10, 0.24), c, 0.25 + 0.75 * day);
}

// Every input the later stages read, folded into one number so that each stays in use.
float inputsInUse()
{
    float k = uSky.x + uSky.y + uSky.z + uSky.w + uT + uQ + uPrec.x + uPrec.y;
    k += uC.x + uC.y + uC.z + uCR + uB.x + uB.y + uB.z + dot(uWx, vec4(1.0)) + dot(uBub, vec4(1.0));
    k += float(uLn) + float(uGn) + uGk + uEnv.y + uEnv.z + uEnv.w;
    for (int i = 0; i < 3; i++) k += dot(uSp[i], vec4(1.0)) + dot(uFgs[i], vec4(1.0));
    for (int i = 0; i < 6; i++) k += dot(uCl[i], vec4(1.0));
    for (int i = 0; i < 8; i++) k += dot(uPf[i], vec4(1.0));
    for (int i = 0; i < 12; i++) k += dot(uG[i], vec4(1.0)) + uI[i].w + uJ[i].y + uJ[i].w;
    for (int i = 0; i < 16; i++) k += dot(uL[i], vec4(1.0)) + dot(uM[i], vec4(1.0));
    return k;
}

void main()
{
    vec2 uv = (2.0 * gl_FragCoord.xy - uRes) / uRes.y;
    vec3 rd = normalize(uF + 0.85 * uv.x * uR + 0.85 * uv.y * uU);
    float day = clamp(uEnv.x, 0.0, 1.0);
    vec3 col = skyColour(rd, day);
    float dz = 1.0;

    if (uCam.y >= 0.0)
    {
        float cy = max(uCam.y, 0.03);

        if (rd.y < -0.0005)
        {
            float t = cy / -rd.y;
            vec2 p = t * rd.xz;
            vec3 sea = mix(vec3(0.34, 0.62, 0.62), vec3(0.12, 0.34, 0.44), clamp(t / 900.0, 0.0, 1.0));
            col = mix(sea, skyColour(vec3(rd.x, 0.03, rd.z), day), clamp(t / 2400.0, 0.0, 0.8));

            for (int i = 0; i < 12; i++)
            {
                if (i >= uN) break;
                if (length(p - uI[i].xy) < uI[i].z)
                    col = mix(PAPER, landColour(uJ[i].x), clamp(uJ[i].z, 0.0, 1.0));
            }

            dz = sqrt(clamp(t / 2000.0, 0.0, 1.0));
        }
    }
    else
    {
        float dp = clamp(-uCam.y / 300.0, 0.0, 1.0);
        vec3 deep = mix(vec3(0.18, 0.52, 0.58), vec3(0.03, 0.07, 0.16), dp) * mix(0.45, 1.0, day);
        col = mix(0.68 * deep, 1.5 * deep + 0.06 * (1.0 - dp), clamp(0.7 * rd.y + 0.4, 0.0, 1.0));
        float t = rd.y > 0.0005 ? -uCam.y / rd.y : 260.0;
        dz = sqrt(clamp(t / 2000.0, 0.0, 1.0));
    }

    col = mix(col, PAPER, 0.2 * clamp(uCall, 0.0, 1.0));
    col += 1.0e-4 * sin(inputsInUse());
    gl_FragColor = vec4(clamp(col, 0.0, 1.0), dz);
}
