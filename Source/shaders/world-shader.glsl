
// The Fendrel world (test build). Its readable source is world-shader.glsl beside this file.
// One ray per pixel from the chase camera: sky, sea above and below, isles with trees,
// landmarks, weather and effects; the hit distance goes into alpha for the composite.
// Positions are camera-relative in x and z (camera at x = z = 0); y is the absolute height.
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
const vec2 WS = vec2(63000.0, 42000.0);

// Zero, but not known to the compiler: loops that start at gZ are kept as loops instead of
// being unrolled at every inlined call, which keeps the driver's compile short.
int gZ = 0;
float gNear = 1e9;
float gSeed = 0.0;
bool gBare = false;
float gPy = -1e9;
bool gFar = false;
float gGlow = 0.0;
bool gSkyClouds = true;
vec2 gTid = vec2(1e9);
bool gTf = false;
vec2 gTc = vec2(0.0);
float gTr = 0.0;
float gTg = 0.0;
vec4 gLa = vec4(0.0);
vec4 gLb = vec4(0.0);
vec3 gC = vec3(0.0);
float gCR = 1.0;

// ---- noise (hash, vn, ROT, fbm and ridge are the engine terrain's, operation for operation)
float hash(vec2 p)
{
    vec2 q = fract(p * vec2(123.34, 456.21));
    float s = q.x * (q.x + 45.32) + q.y * (q.y + 45.32);
    q = q + s;
    return fract(q.x * q.y);
}

float vn(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (vec2(3.0) - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

vec2 ROT(vec2 p) { return vec2(1.6 * p.x - 1.2 * p.y, 1.2 * p.x + 1.6 * p.y); }

float fbm(vec2 p)
{
    float s = 0.0;
    float a = 0.5;
    for (int i = gZ; i < 5; i++) { s += vn(p) * a; p = ROT(p) + vec2(1.3, 7.1); a *= 0.5; }
    return s;
}

float ridge(vec2 p)
{
    float s = 0.0;
    float a = 0.5;
    for (int i = gZ; i < 6; i++)
    {
        float n = 1.0 - abs(2.0 * vn(p) - 1.0);
        s += n * n * a;
        p = ROT(p) + vec2(3.1, 1.7);
        a *= 0.5;
    }
    return s;
}

float hash3(vec3 p) { return hash(p.xy + 17.31 * p.z); }

float vn3(vec3 p)
{
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(mix(hash3(i), hash3(i + vec3(1, 0, 0)), f.x), mix(hash3(i + vec3(0, 1, 0)), hash3(i + vec3(1, 1, 0)), f.x), f.y);
    float b = mix(mix(hash3(i + vec3(0, 0, 1)), hash3(i + vec3(1, 0, 1)), f.x), mix(hash3(i + vec3(0, 1, 1)), hash3(i + vec3(1, 1, 1)), f.x), f.y);
    return mix(a, b, f.z);
}

float fbm3(vec3 p)
{
    float s = 0.0;
    float a = 0.5;
    for (int i = gZ; i < 4; i++) { s += vn3(p) * a; p = 2.03 * p + vec3(1.7, 9.2, 3.1); a *= 0.5; }
    return s;
}

// Gradient noise: for colours only (value noise shows rows there).
vec2 g2(vec2 i) { float a = 6.2832 * hash(i); return vec2(cos(a), sin(a)); }

float gn(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * f * (f * (6.0 * f - 15.0) + 10.0);
    float a = dot(g2(i), f);
    float b = dot(g2(i + vec2(1.0, 0.0)), f - vec2(1.0, 0.0));
    float c = dot(g2(i + vec2(0.0, 1.0)), f - vec2(0.0, 1.0));
    float d = dot(g2(i + vec2(1.0, 1.0)), f - vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float cfbm(vec2 p)
{
    p = vec2(0.8 * p.x - 0.6 * p.y, 0.6 * p.x + 0.8 * p.y) + vec2(19.1, 7.3);
    float s = 0.0;
    float a = 0.5;
    for (int i = gZ; i < 4; i++) { s += gn(p) * a; p = ROT(p) + vec2(1.3, 7.1); a *= 0.5; }
    return clamp(0.5 + 1.15 * s, 0.0, 1.0);
}

vec2 r2(float a, vec2 v) { float c = cos(a), s = sin(a); return vec2(c * v.x + s * v.y, -s * v.x + c * v.y); }

float sdE(vec3 p, vec3 r)
{
    float k0 = length(p / r);
    float k1 = length(p / (r * r));
    return k0 * (k0 - 1.0) / max(k1, 1e-6);
}

float sdC(vec3 p, vec3 a, vec3 b, float r)
{
    vec3 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}

float smin(float a, float b, float k)
{
    float h = clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return mix(b, a, h) - k * h * (1.0 - h);
}

vec2 pmin(vec2 a, vec2 b) { return a.x < b.x ? a : b; }

// Sample i (0..5) of a central difference: +x, -x, +y, -y, +z, -z.
vec3 sixOffset(int i, float e)
{
    vec3 o = i < 2 ? vec3(e, 0.0, 0.0) : (i < 4 ? vec3(0.0, e, 0.0) : vec3(0.0, 0.0, e));
    return (i == 1 || i == 3 || i == 5) ? -o : o;
}

// Adds sample i of a central difference to the gradient g.
vec3 sixAdd(vec3 g, int i, float v)
{
    float s = (i == 1 || i == 3 || i == 5) ? -v : v;
    return g + (i < 2 ? vec3(s, 0.0, 0.0) : (i < 4 ? vec3(0.0, s, 0.0) : vec3(0.0, 0.0, s)));
}

float sdBox(vec3 p, vec3 b)
{
    vec3 q = abs(p) - b;
    return length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0);
}

// ---- ground: the twin of the engine's terrain height
float seaFloor(vec2 w)
{
    float g = abs(w.y - 32000.0) / 1300.0;
    float m = min(42500.0 - w.x, w.x - 20500.0) / 1500.0;
    float f = (g < 1.0 && m > 0.0) ? (1.0 - g * g) * min(m, 1.0) : 0.0;
    return -400.0 - 600.0 * f;
}

float isleHeight(vec4 I, vec4 J, vec2 d, vec2 w, out float rel, out float shape)
{
    float ph = J.y;
    float a = atan(d.y, d.x);
    float rs = I.z * (1.0 + 0.22 * sin(3.0 * a + ph) + 0.13 * sin(5.0 * a + 2.3 * ph) + 0.07 * sin(9.0 * a + 4.1 * ph));
    float t = length(d) / rs;
    rel = t;
    shape = 0.0;
    if (t >= 1.0) return -0.35 * rs * (t - 1.0);
    float ty = J.x;
    float p;
    if (ty < 0.5) p = min(3.0 * (1.0 - t), 1.0);
    else if (ty < 1.5) p = 1.0 - t * sqrt(t);
    else if (ty < 2.5) p = 1.0 - t * t * t * t;
    else if (ty < 3.5) p = 1.0 - smoothstep(0.9, 1.0, t);
    else if (ty > 4.5 && ty < 5.5) p = min(3.0 * (1.0 - t), 1.0) - 1.5 * (1.0 - smoothstep(0.25, 0.6, t));
    else
    {
        p = (1.0 - t) - 0.3 * (1.0 - smoothstep(0.0, 0.2, t));
        float wr = 1.0 - smoothstep(0.07, 0.14, abs(t - 0.4));
        p = mix(p, 0.6 - 0.45 * (t - 0.4), wr);
    }
    shape = clamp(p, 0.0, 1.0);
    return p * I.w * (1.0 + 0.3 * sin(0.045 * w.x + ph) * sin(0.039 * w.y + 1.7 * ph)) + 1.2 * (1.0 - t);
}

float roughOf(float ty)
{
    if (ty < 0.5) return 0.05;
    if (ty < 1.5) return 0.38;
    if (ty < 2.5) return 0.85;
    if (ty < 3.5) return 0.10;
    if (ty < 4.5) return 0.30;
    return 0.06;
}

float walkOf(float ty, float rel)
{
    if (ty > 0.5 && ty < 1.5) return smoothstep(0.42, 0.62, rel);
    if (ty > 1.5 && ty < 2.5) return smoothstep(0.5, 0.68, rel);
    if (ty > 3.5 && ty < 4.5) return smoothstep(0.0, 0.08, abs(rel - 0.4) - 0.06);
    return 1.0;
}

float relief(float ty, float rel, float h, float radius, float ph, float shape, vec2 w)
{
    if (rel >= 1.0) return 0.0;
    float rg = roughOf(ty);
    vec2 dp = w / (0.3 * radius) + 7.0 * ph;
    vec2 wp = 0.7 * dp;
    float r = ridge(dp + 0.35 * vec2(fbm(wp), fbm(wp + 4.0)));
    float edge = 1.0 - smoothstep(0.55, 1.0, rel);
    float wk = walkOf(ty, rel);
    return (r - 0.42) * h * rg * edge * (0.35 + 0.65 * shape) * 1.25 * (0.12 + 0.88 * wk)
         + fbm(0.12 * w) * 0.9 * edge * min(1.0, 3.0 * rg) * (0.5 + 0.5 * wk);
}

// The tree of an 8-unit cell: its crown size and its foot in wrapped world units.
bool treeCell(vec2 id, out float rr, out vec2 c)
{
    rr = 1.8 + 0.8 * hash(id + 1.9);
    c = (id + 0.5) * 8.0 + (vec2(hash(id), hash(id + 7.7)) - 0.5) * 2.0 * (4.0 - 1.08 * rr);
    return hash(id + 3.1) <= 0.58;
}

bool isForest(float k) { return k > 0.5 && k < 1.5; }

float terr(vec2 q, out float kind, out float fade, out float rel)
{
    vec2 w = mod(uCam.xz + q, WS);
    float h = seaFloor(w);
    kind = 9.0;
    fade = 1.0;
    rel = 9.0;
    gFar = false;
    vec4 I = vec4(0.0), J = vec4(0.0);
    bool won = false;
    float shape = 0.0;
    for (int i = gZ; i < 12; i++)
    {
        if (i >= uN) break;
        vec2 d = q - uI[i].xy;
        float e = length(d) - 1.42 * uI[i].z;
        if (e > 0.0 && -0.35 * e < h) continue;
        float r, s;
        float v = isleHeight(uI[i], uJ[i], d, w, r, s);
        if (v > h) { h = v; won = true; I = uI[i]; J = uJ[i]; rel = r; shape = s; }
    }
    if (won)
    {
        kind = J.x;
        fade = J.z;
        gSeed = J.y;
        if (rel < 1.0)
        {
            float rg = roughOf(kind);
            float dmx = 0.725 * I.w * rg + 0.9 * min(1.0, 3.0 * rg);
            if (!gBare && isForest(kind)) dmx += 8.0;
            if (gPy + uSky.z > h + 1.25 * dmx + 0.5) { gFar = true; return h + dmx - uSky.z; }
            h += relief(kind, rel, I.w, I.z, J.y, shape, w);
            if (!gBare && length(q) > gNear && isForest(kind) && h > 2.6 && rel > 0.46 && rel < 0.86
                && fbm(0.018 * w + J.y) > 0.47)
            {
                float rr;
                vec2 c;
                if (treeCell(floor(w / 8.0), rr, c))
                {
                    float dd = length(w - c) / 1.25;
                    if (dd < rr) { h += 2.5 + 0.95 * rr + 0.95 * sqrt(rr * rr - dd * dd); kind = 7.0; }
                }
            }
        }
    }
    return h - uSky.z;
}

float th(vec2 q)
{
    float k, f, r;
    return terr(q, k, f, r);
}

// Where land can be along a ray: (earliest start, latest end), or (1e9, -1).
vec2 landSpan(vec3 ro, vec3 rd, float tmax)
{
    vec2 sp = vec2(1e9, -1.0);
    vec2 dir = rd.xz;
    float dd = dot(dir, dir);
    for (int i = gZ; i < 12; i++)
    {
        if (i >= uN) break;
        if (dd < 1e-10) break;
        vec2 oc = ro.xz - uI[i].xy;
        float rad = 1.45 * uI[i].z;
        float b = dot(oc, dir);
        float c = dot(oc, oc) - rad * rad;
        float disc = b * b - dd * c;
        if (disc < 0.0) continue;
        float sq = sqrt(disc);
        float t0 = (-b - sq) / dd, t1 = (-b + sq) / dd;
        float top = 1.95 * uI[i].w + 16.0;
        if (abs(rd.y) < 1e-6) { if (ro.y > top) continue; }
        else
        {
            float tt = (top - ro.y) / rd.y;
            if (rd.y > 0.0) t1 = min(t1, tt); else t0 = max(t0, tt);
        }
        t0 = max(t0, 0.0);
        t1 = min(t1, tmax);
        if (t1 <= t0) continue;
        sp.x = min(sp.x, t0);
        sp.y = max(sp.y, t1);
    }
    return sp;
}

// ---- sky
vec3 skyCol(vec3 rd, bool clouds)
{
    float day = clamp(uEnv.x, 0.0, 1.0);
    float tw = uEnv.y;
    float up = clamp(rd.y, 0.0, 1.0);
    float sd0 = max(dot(rd, uSun), 0.0);
    vec3 c = mix(vec3(0.97, 0.80, 0.70), vec3(0.36, 0.40, 0.74), pow(up, 0.62));
    c = mix(c, vec3(1.0, 0.88, 0.76), 0.7 * exp(-11.0 * up));
    c += vec3(1.0, 0.72, 0.46) * (0.28 * pow(sd0, 6.0) + 0.25 * pow(sd0, 40.0) + 0.8 * pow(sd0, 400.0)) * day;
    if (clouds && gSkyClouds && rd.y > 0.005)
    {
        vec2 cp = 1.6 * rd.xz / (rd.y + 0.06) + vec2(0.004 * uT, 0.0);
        float d1 = fbm(1.3 * cp) + 0.35 * fbm(4.2 * cp) - 0.17;
        vec2 c2 = cp + 0.12 * uSun.xz;
        vec2 c3 = cp + 0.36 * uSun.xz;
        float d2 = fbm(1.3 * c2) + 0.35 * fbm(4.2 * c3) - 0.17;
        float den = smoothstep(0.40, 0.58, d1);
        float lit = clamp(0.5 + 4.5 * (d1 - d2), 0.0, 1.0);
        vec3 cc = mix(vec3(0.66, 0.60, 0.76), vec3(1.0, 0.95, 0.88), lit) + vec3(1.0, 0.70, 0.45) * 0.35 * pow(sd0, 8.0) * lit;
        c = mix(c, cc, den * smoothstep(0.02, 0.2, up) * 0.95);
    }
    vec2 hr = rd.xz;
    vec2 hs = uSun.xz;
    float sd = (dot(hr, hr) > 1e-8 && dot(hs, hs) > 1e-8) ? max(0.0, dot(normalize(hr), normalize(hs))) : 0.0;
    c = mix(c, mix(vec3(0.30, 0.26, 0.56), vec3(0.90, 0.48, 0.58), exp(-2.6 * up)), 0.6 * tw);
    c = mix(c, vec3(1.0, 0.62, 0.28), clamp(tw * exp(-7.0 * up) * (0.35 + 0.65 * sd), 0.0, 1.0));
    c = mix(c, vec3(0.98, 0.70, 0.76), clamp(0.6 * tw * (1.0 - sd) * exp(-14.0 * abs(up - 0.12)), 0.0, 1.0));
    c += vec3(1.0, 0.55, 0.25) * 0.5 * tw * pow(sd0, 10.0);
    c = mix(c, vec3(1.0, 0.97, 0.90), smoothstep(0.9975, 0.9990, dot(rd, uSun)) * day);
    c = mix(c, vec3(0.50, 0.50, 0.58), 0.85 * uEnv.w);
    c = mix(c, vec3(0.93, 0.93, 0.94), 0.7 * uEnv.z);
    float hi = max(smoothstep(1100.0, 2400.0, uCam.y), 1.0 - day);
    c = mix(c, vec3(0.10, 0.10, 0.24), hi * (0.45 + 0.55 * up));
    if (hi > 0.01)
    {
        vec2 g = floor(60.0 * rd.xz / max(rd.y, 0.05));
        if (hash(g) >= 0.994) c += vec3(hi * 0.9 * up);
    }
    if (day < 0.7)
    {
        float nn = 1.0 - day;
        float md = dot(rd, uSun);
        float mp = max(md, 0.0);
        c += vec3(0.5, 0.55, 0.72) * (0.3 * pow(mp, 260.0) + 0.12 * pow(mp, 12.0)) * uSky.w * nn;
        float edge = smoothstep(0.9986, 0.9989, md);
        if (edge > 0.0)
        {
            vec3 ax = cross(uSun, vec3(0.0, 1.0, 0.0));
            ax = dot(ax, ax) > 1e-8 ? normalize(ax) : vec3(1.0, 0.0, 0.0);
            vec3 ay = cross(ax, uSun);
            float sr = sqrt(1.0 - 0.9986 * 0.9986);
            float ox = dot(rd, ax) / sr;
            float oy = clamp(dot(rd, ay) / sr, -1.0, 1.0);
            float ed = cos(6.2832 * uSky.y) * sqrt(1.0 - oy * oy);
            bool lit = uSky.y < 0.5 ? ox >= ed : ox <= -ed;
            c = mix(c, lit ? vec3(0.99, 0.97, 0.90) : c + 0.035, edge * nn);
        }
    }
    return c;
}

vec3 sky(vec3 rd) { return skyCol(rd, true); }

vec3 hazeCol(vec3 rd)
{
    vec3 c = skyCol(normalize(vec3(rd.x, 0.03, rd.z)), false);
    return mix(c, vec3(1.0, 0.86, 0.74), 0.5 * pow(max(dot(rd, uSun), 0.0), 5.0) * clamp(uEnv.x, 0.0, 1.0));
}

float haze(float t, vec3 ro, vec3 rd, float vis)
{
    float den = 0.00105 * (1.0 + 1.4 * uEnv.z) * (1.0 + 0.6 * uEnv.w);
    float hf = 0.45 + 0.55 * exp(-max(ro.y + 0.5 * rd.y * t, 0.0) / 180.0);
    return max(1.0 - exp(-t * den * hf), smoothstep(0.55 * vis, vis, t));
}

vec3 lightCol() { return mix(vec3(0.30, 0.34, 0.55), vec3(0.78, 0.66, 0.52), clamp(uEnv.x, 0.0, 1.0)) * (1.0 - 0.45 * uEnv.w); }
vec3 ambCol() { return mix(vec3(0.16, 0.18, 0.34), vec3(0.50, 0.50, 0.70), clamp(uEnv.x, 0.0, 1.0)) * (1.0 - 0.3 * uEnv.w); }

float autumn() { return clamp(1.0 - abs(uSky.x - 2.5), 0.0, 1.0); }
float winter() { return clamp(1.0 - min(abs(uSky.x - 3.5), abs(uSky.x + 0.5)), 0.0, 1.0); }
float spring() { return clamp(1.0 - min(abs(uSky.x - 0.5), abs(uSky.x - 4.5)), 0.0, 1.0); }

// ---- land colour and light
vec3 landCol(float kind, float height, float rel, float slope, vec2 w)
{
    if (kind > 6.5 && kind < 7.5)
        return mix(vec3(0.26, 0.40, 0.20), vec3(0.42, 0.54, 0.24), cfbm(0.6 * w)) * (0.85 + 0.3 * cfbm(1.7 * w));
    float n = 3.2 * (cfbm(0.021 * w) - 0.5) + 1.2 * (cfbm(0.07 * w + 9.0) - 0.5);
    vec3 c;
    bool forest = isForest(kind), rocks = kind > 1.5 && kind < 2.5, volc = kind > 3.5 && kind < 4.5;
    bool sand = kind < 0.5, ice = kind > 2.5 && kind < 3.5;
    if (sand) c = vec3(0.90, 0.82, 0.60);
    else if (forest) c = mix(mix(vec3(0.46, 0.56, 0.24), vec3(0.30, 0.42, 0.20), smoothstep(-0.4, 0.6, n)), vec3(0.24, 0.30, 0.16), slope);
    else if (rocks) c = mix(mix(vec3(0.62, 0.60, 0.62), vec3(0.50, 0.48, 0.54), smoothstep(-0.3, 0.5, sin(0.35 * height + n))), vec3(0.34, 0.32, 0.40), slope);
    else if (ice) c = mix(vec3(0.95, 0.97, 0.98), vec3(0.72, 0.84, 0.92), clamp(1.5 * slope, 0.0, 1.0));
    else if (volc) c = mix(vec3(0.34, 0.25, 0.24), vec3(0.66, 0.34, 0.18), clamp(height / 200.0, 0.0, 1.0));
    else c = vec3(0.92, 0.86, 0.68);
    float st = 0.5 + 0.5 * sin(0.55 * height + 6.0 * fbm(0.05 * w));
    if (forest) c = mix(c, mix(vec3(0.56, 0.47, 0.42), vec3(0.72, 0.62, 0.52), st), smoothstep(0.35, 0.75, slope));
    if (rocks) c *= mix(1.0, mix(0.82, 1.12, st), 0.8);
    if (volc) c *= mix(1.0, mix(0.78, 1.15, st), 0.7);
    if (sand)
    {
        float g = cfbm(0.3 * w);
        c *= 0.955 + 0.09 * g + 0.045 * sin(1.7 * w.x + 0.6 * w.y + 3.0 * g) * smoothstep(0.3, 0.7, g)
           + 0.04 * sin(2.3 * w.y - 0.8 * w.x) * smoothstep(0.6, 0.3, g);
    }
    c *= 0.86 + 0.28 * cfbm(0.35 * w);
    if (forest || rocks || volc) c = mix(vec3(0.90, 0.82, 0.62), c, smoothstep(0.8, 3.5, height));
    float au = autumn(), wi = winter(), sp = spring();
    if (forest)
    {
        c = mix(c, vec3(0.82, 0.48, 0.24), 0.7 * au * smoothstep(2.0, 6.0, height));
        c = mix(c, c * vec3(1.04, 1.14, 0.94) + vec3(0.05, 0.06, 0.02), 0.6 * sp);
    }
    if (!ice) c = mix(c, vec3(0.94, 0.95, 0.97), wi * smoothstep(1.5, 7.0, height) * (volc ? 0.3 : 0.85));
    return c;
}

// The sun ray's land span, then a short soft-shadow march (high quality only).
float shadow(vec3 p)
{
    vec2 sp = landSpan(p, uSun, 2000.0);
    if (sp.y < 0.0) return 1.0;
    float s = 1.0;
    float t = max(2.0, sp.x);
    for (int i = gZ; i < 28; i++)
    {
        vec3 q = p + uSun * t;
        if (q.y > 320.0 || t > sp.y) break;
        gPy = q.y;
        float g = th(q.xz);
        s = min(s, clamp((q.y - g) / (0.06 * t), 0.0, 1.0));
        if (s < 0.01) break;
        t += max(1.5, 0.6 * (q.y - g));
    }
    return s;
}

vec3 landNormal(vec3 p, float e)
{
    gPy = -1e9;
    vec3 h = vec3(0.0);
    for (int i = gZ; i < 3; i++)
    {
        vec2 o = i == 1 ? vec2(e, 0.0) : (i == 2 ? vec2(0.0, e) : vec2(0.0));
        float v = th(p.xz + o);
        if (i == 0) h.x = v; else if (i == 1) h.y = v; else h.z = v;
    }
    return normalize(vec3(h.x - h.y, e, h.x - h.z));
}

vec3 shadeLand(vec3 p, float t, float kind, float fade, float rel, bool shadows)
{
    vec3 n = landNormal(p, 1.2 + 0.008 * t);
    float dif = clamp(dot(n, uSun), 0.0, 1.0);
    if (shadows && dif > 0.0) dif *= shadow(p + 0.5 * n);
    vec2 w = mod(uCam.xz + p.xz, WS);
    vec3 c = landCol(kind, p.y + uSky.z, rel, clamp(1.6 * (1.0 - n.y), 0.0, 1.0), w);
    c *= ambCol() * (0.6 + 0.4 * n.y) + lightCol() * dif * 1.05;
    return mix(PAPER, c, clamp(fade, 0.0, 1.0));
}

// ---- trees near the camera as solids
bool treeHere(vec2 w, out vec2 id)
{
    id = floor(w / 8.0);
    if (id == gTid) return gTf;
    gTid = id;
    float rr;
    vec2 c;
    gTf = false;
    if (!treeCell(id, rr, c)) return false;
    bool bare = gBare;
    float py = gPy;
    gBare = true;
    gPy = -1e9;
    float k, f, r;
    float g = terr(c - mod(uCam.xz, WS), k, f, r);
    gBare = bare;
    gPy = py;
    gTc = c;
    gTr = rr;
    gTg = g;
    gTf = isForest(k) && g + uSky.z > 2.6 && r > 0.46 && r < 0.86 && fbm(0.018 * c + gSeed) > 0.47;
    return gTf;
}

vec2 treeSD(vec3 p)
{
    vec2 w = mod(uCam.xz + p.xz, WS);
    vec2 id;
    bool has = treeHere(w, id);
    vec2 l = w - id * 8.0;
    float border = min(min(l.x, 8.0 - l.x), min(l.y, 8.0 - l.y)) + 0.25;
    if (!has) return vec2(border, 0.0);
    float rr = gTr;
    vec3 q = vec3(w.x - gTc.x, p.y - gTg, w.y - gTc.y);
    float lean = 0.25 * (hash(id + 4.0) - 0.5);
    float trunk = sdC(q, vec3(0.0, -0.4, 0.0), vec3(lean, 2.6 + 0.5 * rr, 0.5 * lean), 0.13 + 0.05 * rr);
    float cr = length(q - vec3(0.0, 2.9 + 0.9 * rr, 0.0)) - 0.85 * rr;
    cr = smin(cr, length(q - vec3(0.5 * rr, 2.6 + 0.7 * rr, 0.25)) - 0.58 * rr, 0.6);
    cr = smin(cr, length(q - vec3(-0.45 * rr, 2.7 + 0.75 * rr, -0.3)) - 0.6 * rr, 0.6);
    if (cr < 1.0) cr += 0.3 * (fbm3(1.4 * q + vec3(id.x, 0.0, id.y)) - 0.5);
    vec2 r = pmin(vec2(trunk, 30.0), vec2(0.75 * cr, 31.0));
    return pmin(r, vec2(border, 0.0));
}

vec3 crownCol(vec3 n, vec2 w, float y)
{
    vec3 c = mix(vec3(0.24, 0.38, 0.18), vec3(0.45, 0.58, 0.25), clamp(0.3 + 0.6 * n.y + 0.3 * fbm(1.3 * w + y), 0.0, 1.0));
    c = mix(c, vec3(0.82, 0.48, 0.24), 0.7 * autumn());
    return mix(c, vec3(0.94, 0.95, 0.97), 0.85 * winter() * smoothstep(0.2, 0.7, n.y));
}

vec3 shadeTree(vec3 p, float mat)
{
    vec3 g = vec3(0.0);
    for (int i = gZ; i < 6; i++) g = sixAdd(g, i, treeSD(p + sixOffset(i, 0.03)).x);
    vec3 n = normalize(g);
    vec2 w = mod(uCam.xz + p.xz, WS);
    vec3 alb = mat < 30.5 ? vec3(0.36, 0.29, 0.17) * (0.8 + 0.4 * vn(vec2(3.0 * p.y, 2.0 * w.x))) : crownCol(n, w, p.y);
    return alb * (ambCol() * (0.55 + 0.45 * n.y) + lightCol() * max(dot(n, uSun), 0.0) * 1.05);
}

// ---- landmarks, each a distance field in its own frame (local units)
vec2 lmTree(vec3 q, float seed, float rr)
{
    float lean = 0.3 * (seed - 0.5);
    float trunk = sdC(q, vec3(0.0, -0.5, 0.0), vec3(lean, 2.6 + 0.5 * rr, 0.5 * lean), 0.13 + 0.05 * rr);
    float cr = length(q - vec3(0.0, 2.9 + 0.9 * rr, 0.0)) - 0.85 * rr;
    cr = smin(cr, length(q - vec3(0.5 * rr, 2.6 + 0.7 * rr, 0.25)) - 0.58 * rr, 0.6);
    cr = smin(cr, length(q - vec3(-0.45 * rr, 2.7 + 0.75 * rr, -0.3)) - 0.6 * rr, 0.6);
    if (cr < 0.6) cr += 0.3 * (fbm3(1.4 * q + seed * 17.0) - 0.5);
    float top = length(q - vec3(-0.45, 2.9 + 1.5 * rr, 0.4)) - 0.36 * rr;
    if (top < 0.6) top += 0.2 * (fbm3(2.1 * q + 5.0) - 0.5);
    return pmin(pmin(vec2(trunk, 30.0), vec2(0.75 * cr, 31.0)), vec2(0.75 * top, 32.0));
}

vec2 lmVent(vec3 q)
{
    float d = max(sdE(q, vec3(1.9, 1.4, 1.9)), q.y - 1.05);
    d = max(d, -max(length(q.xz) - 0.45, 0.75 - q.y));
    vec2 r = vec2(d, 36.0);
    float lava = max(length(q.xz) - 0.47, abs(q.y - 0.82) - 0.04);
    gGlow += 0.0025 * exp(-3.0 * max(lava, 0.0));
    r = pmin(r, vec2(lava, 43.0));
    for (int k = gZ; k < 5; k++)
    {
        float ph = fract(uT / 12.5 + float(k) / 5.0);
        vec3 c = vec3(0.4 * sin(3.0 * ph + float(k)), 1.3 + 8.0 * ph, 0.3 * cos(2.0 * ph + float(k)));
        r = pmin(r, vec2(length(q - c) - (0.3 + 1.1 * ph), 12.0));
    }
    return r;
}

vec2 lmCoral(vec3 q, float seed)
{
    if (seed < 0.34)
    {
        float d = 1e9;
        for (int k = gZ; k < 5; k++)
        {
            float a = 1.2566 * float(k) + seed * 9.0;
            vec3 tip = vec3(0.55 * cos(a), 1.1 + 0.2 * sin(3.0 * a), 0.55 * sin(a));
            d = smin(d, sdC(q, vec3(0.0, -0.2, 0.0), tip, 0.09), 0.15);
        }
        return vec2(d, 37.0);
    }
    if (seed < 0.67)
    {
        float d = sdE(q, vec3(0.95, 0.7, 0.95));
        d += 0.03 * sin(14.0 * atan(q.z, q.x)) * smoothstep(-0.2, 0.5, q.y);
        return vec2(0.8 * d, 38.0);
    }
    float d = sdE(q - vec3(0.0, 0.6, 0.0), vec3(0.95, 0.85, 0.08));
    d = max(d, 0.06 - abs(fract(3.0 * length(q.xy - vec2(0.0, -0.3))) - 0.5) * 0.3 - 0.04);
    return vec2(0.8 * min(d, sdC(q, vec3(0.0, -0.2, 0.0), vec3(0.0, 0.2, 0.0), 0.07)), 39.0);
}

vec2 lmLighthouse(vec3 q)
{
    float rad = 1.1 - 0.025 * q.y;
    float tower = max(length(q.xz) - rad, max(-q.y, q.y - 15.0));
    vec2 r = vec2(tower, 40.0);
    float band = max(length(q.xz) - rad - 0.03, max(6.8 - q.y, q.y - 9.2));
    r = pmin(r, vec2(band, 41.0));
    float cap = min(max(length(q.xz) - 1.05, abs(q.y - 15.1) - 0.12), max(length(q.xz) - 0.8, abs(q.y - 16.65) - 0.15));
    r = pmin(r, vec2(cap, 42.0));
    float roof = max(length(q.xz) - 0.85 * clamp((17.65 - q.y) / 0.85, 0.0, 1.0), max(16.8 - q.y, q.y - 17.65));
    r = pmin(r, vec2(roof * 0.7, 42.0));
    float lamp = length(q - vec3(0.0, 15.9, 0.0)) - 0.5;
    gGlow += 0.004 * (0.6 + 0.4 * sin(2.0 * uT)) * exp(-0.5 * max(lamp, 0.0));
    return pmin(r, vec2(lamp, 43.0));
}

float prismRoof(vec3 q, float w, float d, float h)
{
    return max(abs(q.z) - d, max(-q.y, (abs(q.x) * h / w + q.y - h) * w / sqrt(w * w + h * h)));
}

vec2 lmHut(vec3 q)
{
    vec2 r = vec2(sdBox(q - vec3(0.0, 1.2, 0.0), vec3(2.2, 1.2, 1.7)), 44.0);
    r = pmin(r, vec2(prismRoof(q - vec3(0.0, 2.4, 0.0), 2.6, 2.0, 1.2), 42.0));
    return pmin(r, vec2(sdBox(q - vec3(0.0, 0.8, 1.7), vec3(0.45, 0.8, 0.06)), 45.0));
}

vec2 lmJetty(vec3 q)
{
    vec2 r = vec2(sdBox(q - vec3(0.0, 0.6, 0.0), vec3(0.9, 0.12, 5.0)), 46.0);
    vec3 pq = q;
    pq.z = clamp(pq.z, -4.4, 4.4);
    pq.z = mod(pq.z + 1.1, 2.2) - 1.1;
    pq.x = abs(pq.x) - 0.75;
    return pmin(r, vec2(sdC(pq, vec3(0.0, -2.5, 0.0), vec3(0.0, 0.6, 0.0), 0.12), 46.0));
}

vec2 lmWreck(vec3 q)
{
    vec3 h = q - vec3(0.0, 1.2, 0.0);
    h.xy = r2(0.3, h.xy);
    float hull = abs(sdE(h, vec3(1.6, 1.2, 4.6))) - 0.08;
    hull = max(hull, h.y - 0.3);
    float ribs = max(abs(sdE(h, vec3(1.65, 1.25, 4.65))) - 0.12, abs(mod(h.z + 0.45, 0.9) - 0.45) - 0.06);
    ribs = max(ribs, h.y - 0.7);
    float mast = sdC(h, vec3(0.0, -0.8, 0.8), vec3(0.9, 4.2, 1.3), 0.1);
    return vec2(min(min(hull, ribs), mast), 47.0);
}

vec2 lmBirdhouse(vec3 q)
{
    vec2 r = vec2(sdC(q, vec3(0.0, 0.0, 0.0), vec3(0.0, 2.8, 0.0), 0.08), 46.0);
    r = pmin(r, vec2(sdBox(q - vec3(0.0, 3.15, 0.0), vec3(0.525, 0.475, 0.45)), 48.0));
    r = pmin(r, vec2(prismRoof(q - vec3(0.0, 3.62, 0.0), 0.7, 0.55, 0.45), 42.0));
    float hole = max(length(q.xy - vec2(0.0, 3.25)) - 0.16, abs(q.z - 0.45) - 0.02);
    return pmin(r, vec2(hole, 45.0));
}

vec2 lmHouse(vec3 q)
{
    vec2 r = vec2(sdBox(q - vec3(0.0, 1.5, 0.0), vec3(3.0, 1.5, 2.2)), 40.0);
    r = pmin(r, vec2(prismRoof(q - vec3(0.0, 3.0, 0.0), 3.4, 2.5, 1.5), 42.0));
    r = pmin(r, vec2(sdBox(q - vec3(0.0, 0.9, 2.2), vec3(0.5, 0.9, 0.06)), 45.0));
    vec3 a = q - vec3(0.0, 2.05, 2.65);
    a.yz = r2(-0.45, a.yz);
    return pmin(r, vec2(sdBox(a, vec3(1.6, 0.04, 0.55)), 49.0));
}

// The landmark in gLa / gLb at the camera-relative point p: (distance, material).
vec2 lmSD(vec3 p)
{
    vec3 q = p - gLa.xyz;
    q.xz = r2(gLb.y, q.xz);
    float s = gLa.w;
    q /= s;
    float kind = gLb.x;
    float seed = gLb.z;
    vec2 r;
    if (kind < 0.5)
    {
        q.y -= 0.12;
        float d = smin(sdC(q, vec3(-1.6, 0.0, -0.3), vec3(-0.1, 0.08, 0.1), 0.13), sdC(q, vec3(-0.1, 0.08, 0.1), vec3(1.3, 0.02, 0.6), 0.1), 0.1);
        d = min(d, sdC(q, vec3(-0.7, 0.05, -0.1), vec3(-1.0, 0.55, -0.6), 0.05));
        d = min(d, sdC(q, vec3(0.5, 0.05, 0.35), vec3(0.8, 0.4, 0.95), 0.045));
        r = vec2(d, 34.0);
    }
    else if (kind < 1.5) r = lmTree(q, seed, 2.2);
    else if (kind < 2.5)
    {
        float d = sdE(q - vec3(0.0, -0.3, 0.0), vec3(1.6, 1.25, 1.3));
        if (d < 0.6) d += 0.35 * (ridge(1.3 * q.xz + 1.7 * q.y + 13.0 * seed) - 0.4);
        r = vec2(0.45 * d, 33.0);
    }
    else if (kind < 3.5)
    {
        float d = 1e9;
        for (int k = gZ; k < 3; k++)
        {
            float fk = float(k);
            float h = 1.6 + 1.3 * hash(vec2(fk, seed * 31.0));
            vec3 c = q - vec3(1.5 * (fk - 1.0), 0.0, 0.2 * sin(fk * 2.0 + seed));
            c.xy = r2(0.25 * (fk - 1.0), c.xy);
            float rad = 0.45 * (1.0 - 0.85 * clamp(c.y / h, 0.0, 1.0));
            d = min(d, max(max(abs(c.x), abs(c.z)) * 0.9 + 0.45 * length(c.xz) - rad, max(-c.y - 0.3, c.y - h)));
        }
        r = vec2(0.7 * d, 35.0);
    }
    else if (kind < 4.5) r = lmVent(q);
    else if (kind < 5.5) r = lmCoral(q, seed);
    else if (kind < 6.5) r = lmLighthouse(q);
    else if (kind < 7.5) r = lmHut(q);
    else if (kind < 8.5) r = lmJetty(q);
    else if (kind < 9.5) r = lmWreck(q);
    else if (kind < 10.5) r = lmBirdhouse(q);
    else r = lmHouse(q);
    return vec2(r.x * s, r.y);
}

vec2 lmBall(float kind)
{
    if (kind < 0.5) return vec2(0.3, 2.3);
    if (kind < 1.5) return vec2(3.4, 4.7);
    if (kind < 2.5) return vec2(0.5, 2.6);
    if (kind < 3.5) return vec2(1.3, 3.4);
    if (kind < 4.5) return vec2(4.6, 6.6);
    if (kind < 5.5) return vec2(0.7, 1.7);
    if (kind < 6.5) return vec2(8.8, 9.8);
    if (kind < 7.5) return vec2(1.8, 4.3);
    if (kind < 8.5) return vec2(0.6, 5.6);
    if (kind < 9.5) return vec2(2.6, 6.3);
    if (kind < 10.5) return vec2(2.6, 3.4);
    return vec2(2.4, 5.2);
}

int gLmHit = -1;

// The nearest landmark along the ray before tmax: (t, material) or (-1, -1); gLmHit its index.
vec2 crMarch(vec3 ro, vec3 rd, float tmax)
{
    vec2 best = vec2(-1.0);
    float lim = tmax;
    gLmHit = -1;
    for (int i = gZ; i < 16; i++)
    {
        if (i >= uLn) break;
        vec2 bb = lmBall(uM[i].x) * uL[i].w;
        vec3 oc = ro - (uL[i].xyz + vec3(0.0, bb.x, 0.0));
        float b = dot(oc, rd);
        float c = dot(oc, oc) - bb.y * bb.y;
        float disc = b * b - c;
        if (disc < 0.0) continue;
        float sq = sqrt(disc);
        float t0 = max(-b - sq, 0.0), t1 = -b + sq;
        if (t1 < 0.0 || t0 > lim) continue;
        gLa = uL[i];
        gLb = uM[i];
        float t = t0;
        for (int k = gZ; k < 60; k++)
        {
            vec2 h = lmSD(ro + rd * t);
            if (h.x < 0.0008 * t + 0.003) { if (t < lim) { lim = t; best = vec2(t, h.y); gLmHit = i; } break; }
            t += 0.8 * h.x;
            if (t > min(t1, lim)) break;
        }
    }
    return best;
}

vec3 pastel(float k)
{
    k = mod(k, 6.0);
    if (k < 0.5) return vec3(0.95, 0.65, 0.76);
    if (k < 1.5) return vec3(0.97, 0.79, 0.66);
    if (k < 2.5) return vec3(0.75, 0.85, 0.90);
    if (k < 3.5) return vec3(0.81, 0.89, 0.71);
    if (k < 4.5) return vec3(0.89, 0.78, 0.94);
    return vec3(0.96, 0.89, 0.63);
}

vec3 crShade(vec3 p, vec3 rd, float mat, bool under, vec3 env)
{
    gLa = uL[gLmHit];
    gLb = uM[gLmHit];
    float glow = gGlow;
    float e = 0.004 * gLa.w;
    vec3 g = vec3(0.0);
    for (int i = gZ; i < 4; i++)
    {
        vec3 k = i == 0 ? vec3(1.0, -1.0, -1.0) : (i == 1 ? vec3(-1.0, -1.0, 1.0) : (i == 2 ? vec3(-1.0, 1.0, -1.0) : vec3(1.0)));
        g += k * lmSD(p + k * e).x;
    }
    vec3 n = normalize(g);
    gGlow = glow;
    vec3 lq = p - gLa.xyz;
    lq.xz = r2(gLb.y, lq.xz);
    lq /= gLa.w;
    vec2 w = mod(uCam.xz + p.xz, WS);
    vec3 L = under ? normalize(vec3(0.25, 1.0, 0.2)) : uSun;
    vec3 alb = vec3(0.5);
    float spec = 0.3, pw = 24.0, emi = 0.0;
    float au = autumn(), wi = winter(), sp = spring();
    if (mat < 12.5)
    {
        vec3 c = mix(vec3(0.97, 0.97, 0.98), vec3(0.80, 0.84, 0.90), 0.5 - 0.5 * n.y);
        return under ? c * vec3(0.85, 0.95, 0.95) : c;
    }
    if (mat > 42.5 && mat < 43.5) return vec3(1.0, 0.95, 0.75);
    if (mat < 30.5) { alb = vec3(0.36, 0.29, 0.17) * (0.8 + 0.4 * vn(vec2(3.0 * lq.y, 2.0 * w.x))); spec = 0.05; }
    else if (mat < 31.5) { alb = crownCol(n, w, p.y); spec = 0.05; }
    else if (mat < 32.5)
    {
        alb = mix(vec3(0.50, 0.62, 0.26), vec3(0.95, 0.66, 0.77), sp);
        alb = mix(alb, vec3(0.86, 0.62, 0.24), au);
        alb = mix(alb, vec3(0.95, 0.95, 0.96), wi) * (0.9 + 0.2 * fbm(3.0 * lq.xz));
        spec = 0.05;
    }
    else if (mat < 33.5) alb = vec3(0.60, 0.58, 0.58) * (0.75 + 0.45 * fbm(2.0 * lq.xz + lq.y));
    else if (mat < 34.5) alb = mix(vec3(0.62, 0.55, 0.47), vec3(0.80, 0.75, 0.66), 0.5 + 0.5 * sin(30.0 * lq.x + 4.0 * vn(lq.xz * 6.0)));
    else if (mat < 35.5) { alb = mix(vec3(0.75, 0.85, 0.90), skyCol(reflect(rd, n), false), 0.45); spec = 1.6; pw = 90.0; emi = 0.12; }
    else if (mat < 36.5) alb = mix(vec3(0.30, 0.22, 0.21), vec3(0.60, 0.36, 0.24), smoothstep(0.2, 1.0, lq.y)) * (0.8 + 0.4 * fbm(3.0 * lq.xz));
    else if (mat < 37.5) alb = vec3(0.69, 0.40, 0.50);
    else if (mat < 38.5) alb = vec3(0.97, 0.78, 0.66);
    else if (mat < 39.5) alb = vec3(0.89, 0.78, 0.94);
    else if (mat < 40.5) alb = vec3(0.945, 0.937, 0.918);
    else if (mat < 41.5) alb = vec3(0.69, 0.40, 0.50);
    else if (mat < 42.5) alb = vec3(0.54, 0.35, 0.23);
    else if (mat < 44.5) alb = vec3(0.847, 0.804, 0.722);
    else if (mat < 45.5) alb = vec3(0.29, 0.25, 0.22);
    else if (mat < 46.5) alb = vec3(0.49, 0.37, 0.14) * (0.85 + 0.3 * sin(9.0 * lq.z));
    else if (mat < 47.5) alb = vec3(0.35, 0.29, 0.23) * (0.8 + 0.4 * fbm(2.0 * lq.xz + lq.y));
    else if (mat < 48.5) alb = pastel(gLb.w);
    else alb = mod(floor(lq.x / 1.1), 2.0) < 0.5 ? pastel(gLb.w + 2.0) : PAPER;
    vec3 amb, lc;
    if (under) { amb = env * 1.4 + 0.05; lc = vec3(0.75, 0.92, 0.88); }
    else { amb = ambCol() * (0.6 + 0.4 * n.y); lc = lightCol(); }
    vec3 c = alb * (amb + lc * max(dot(n, L), 0.0) * 1.1) + lc * pow(max(dot(reflect(rd, n), L), 0.0), pw) * spec + alb * emi;
    float rim = pow(1.0 - max(-dot(rd, n), 0.0), 3.0);
    return c + rim * (under ? env * 0.6 : 0.25 * hazeCol(rd));
}

// ---- sea from above
float seaOct(vec2 u, float ch)
{
    u += 2.0 * vn(u) - 1.0;
    vec2 w = 1.0 - abs(sin(u));
    w = mix(w, abs(cos(u)), w);
    return pow(1.0 - pow(w.x * w.y, 0.65), ch);
}

float waveAmp() { return 0.1 + 2.4 * uEnv.w; }

float waveH(vec2 w)
{
    vec2 uv = 0.075 * mod(w, vec2(4000.0));
    uv.x *= 0.75;
    float f = 1.0, wt = 1.0, ch = 4.0, s = 0.0;
    for (int i = gZ; i < 4; i++)
    {
        s += (seaOct((uv + 0.55 * uT) * f, ch) + seaOct((uv - 0.55 * uT) * f, ch)) * wt;
        uv = ROT(uv);
        f *= 1.9;
        wt *= 0.22;
        ch = mix(ch, 1.0, 0.2);
    }
    return waveAmp() * (0.42 * s - 0.32);
}

// ---- sea from below: (slope x, height, slope z)
vec3 swell(vec2 p, float t)
{
    float m1 = vn(0.045 * p + vec2(0.01 * t, 0.0));
    float m2 = vn(0.031 * p + vec2(17.0, 3.0 - 0.008 * t));
    p += vec2(sin(0.11 * p.y + 0.13 * t), cos(0.09 * p.x - 0.11 * t)) * 1.7 + vec2(m1 - 0.5, m2 - 0.5) * 5.0;
    float k = 0.55, a = 0.42, h = 0.0;
    vec2 sl = vec2(0.0);
    for (int i = gZ; i < 7; i++)
    {
        float fi = float(i);
        float an = 2.399 * fi + 0.6;
        vec2 dir = vec2(cos(an), sin(an));
        float ph = k * dot(dir, p) + t * (1.1 + 0.5 * sqrt(k)) + 1.7 * fi + 3.0 * (m1 * cos(1.3 * fi) + m2 * sin(2.1 * fi));
        float st = a * (0.5 + mix(m1, m2, fract(0.37 * fi)));
        float e = exp(sin(ph) - 1.0);
        h += st * e;
        sl += dir * st * k * cos(ph) * e;
        p += vec2(dir.y, -dir.x) * 0.3 * e;
        k *= 1.42;
        a *= 0.66;
    }
    return vec3(sl.x, h, sl.y);
}

// ---- weather
float cDen(vec3 p)
{
    vec3 q = p - gC;
    float R = gCR;
    float f = 1.0 - length(q / vec3(R, 0.40 * R, 0.78 * R));
    if (f < -0.83) return 0.0;
    vec3 wp = vec3(mod(uCam.x + p.x, 4000.0), p.y, mod(uCam.z + p.z, 4000.0));
    f += 1.25 * (fbm3(0.011 * wp + vec3(0.01 * uT, 0.0, 0.0)) - 0.5) + 0.4 * (fbm3(0.04 * wp) - 0.5);
    f *= smoothstep(-0.32 * R, -0.14 * R, q.y);
    return clamp(2.4 * f, 0.0, 1.0);
}

float rDen(vec3 p)
{
    if (p.y > 430.0 - 0.18 * gCR || p.y < 0.0) return 0.0;
    vec2 wp = mod(uCam.xz + p.xz, vec2(4000.0));
    float r = 1.0 - smoothstep(0.25, 1.0, length((p.xz - gC.xz) / (0.62 * gCR) + vec2(0.0, 0.0004 * p.y)));
    return r * smoothstep(0.25, 0.75, 0.7 * vn(0.09 * wp + vec2(0.004 * p.y, 0.0)) + 0.3 * vn(0.5 * wp));
}

vec2 boxHit(vec3 ro, vec3 rd, vec3 lo, vec3 hi)
{
    vec3 inv = 1.0 / (abs(rd) + 1e-7) * sign(rd + 1e-9);
    vec3 a = (lo - ro) * inv, b = (hi - ro) * inv;
    vec3 mn = min(a, b), mx = max(a, b);
    return vec2(max(max(mn.x, mn.y), mn.z), min(min(mx.x, mx.y), mx.z));
}

float pixelHash() { return hash(gl_FragCoord.xy * 0.731 + vec2(0.37, 0.11)); }

// Added colour (rgb) and transmittance (a) of the weather cells and fog banks along a ray.
vec4 weather(vec3 ro, vec3 rd, float tmax)
{
    float day = clamp(uEnv.x, 0.0, 1.0);
    vec3 S = vec3(0.0);
    float T = 1.0;
    float jit = pixelHash();
    float sunF = pow(max(dot(rd, uSun), 0.0), 6.0);
    for (int i = gZ; i < 6; i++)
    {
        if (uCl[i].w < 0.5 || T < 0.02) continue;
        gC = vec3(uCl[i].x, 430.0, uCl[i].y);
        gCR = uCl[i].z;
        float R = gCR;
        vec2 bx = boxHit(ro, rd, gC + vec3(-1.15 * R, -430.0, -1.15 * R), gC + vec3(1.15 * R, 0.55 * R, 1.15 * R));
        bx.x = max(bx.x, 0.0);
        bx.y = min(bx.y, tmax);
        if (bx.y <= bx.x) continue;
        bool storm = uCl[i].w > 1.5;
        vec3 top = storm ? vec3(0.62, 0.62, 0.72) : vec3(1.0, 0.96, 0.92);
        vec3 bot = storm ? vec3(0.20, 0.20, 0.30) : vec3(0.50, 0.50, 0.62);
        vec3 rc = storm ? vec3(0.36, 0.38, 0.48) : vec3(0.62, 0.66, 0.76);
        vec3 night = mix(vec3(0.36, 0.34, 0.62), vec3(1.0), day);
        top *= night;
        bot *= night;
        rc *= night;
        float rk = storm ? 0.010 : 0.006;
        float dt = (bx.y - bx.x) / 30.0;
        float t = bx.x + jit * dt;
        for (int k = gZ; k < 30; k++)
        {
            if (T < 0.02) break;
            vec3 p = ro + rd * t;
            float d = cDen(p);
            if (d > 0.01)
            {
                float l = 0.0;
                for (int j = gZ + 1; j <= 2; j++) l += cDen(p + uSun * 0.12 * R * float(j));
                float lit = exp(-1.5 * l);
                vec3 c = mix(bot, top, 0.85 * lit + 0.15 * smoothstep(-0.3 * R, 0.3 * R, p.y - 430.0))
                       + vec3(1.0, 0.75, 0.5) * 0.4 * sunF * lit * day;
                float a = 1.0 - exp(-0.045 * d * dt);
                S += T * a * c;
                T *= 1.0 - a;
            }
            else if (p.y < 430.0 - 0.1 * R)
            {
                float r = rDen(p);
                if (r > 0.0)
                {
                    float a = 1.0 - exp(-r * dt * rk);
                    S += T * a * rc;
                    T *= 1.0 - a;
                }
            }
            t += dt;
        }
    }
    if (uFgs[0].w > 0.01 && T > 0.02)
    {
        vec3 fc = (vec3(0.95, 0.92, 0.92) + vec3(1.0, 0.80, 0.62) * 0.35 * pow(max(dot(rd, uSun), 0.0), 5.0) * day)
                * mix(vec3(0.36, 0.35, 0.58), vec3(1.0), day);
        float tm = min(tmax, 1600.0);
        float dt = tm / 24.0;
        float t = jit * dt;
        for (int k = gZ; k < 24; k++)
        {
            vec3 p = ro + rd * t;
            if (p.y < 90.0)
            {
                float fp = 0.0;
                for (int j = gZ; j < 3; j++)
                    fp = max(fp, (1.0 - smoothstep(0.55, 1.0, length(p.xz - uFgs[j].xy) / uFgs[j].z)) * uFgs[j].w);
                if (fp > 0.0)
                {
                    vec2 wp = mod(uCam.xz + p.xz, vec2(4000.0));
                    float d = exp(-max(p.y, 0.0) / 24.0) * (0.25 + 1.1 * smoothstep(0.3, 0.75, fbm(0.005 * wp + vec2(0.01 * uT, 0.0)))) * fp;
                    float a = 1.0 - exp(-0.0105 * d * dt);
                    S += T * a * fc;
                    T *= 1.0 - a;
                }
            }
            t += dt;
        }
    }
    return vec4(S, T);
}

// How much of the sky above a sea point the weather cells cover.
float cloudCover(vec2 p)
{
    float cv = 0.0;
    for (int i = gZ; i < 6; i++)
    {
        if (uCl[i].w < 0.5) continue;
        cv = max(cv, 1.0 - smoothstep(0.45, 1.0, length(p - uCl[i].xy) / uCl[i].z));
    }
    return cv;
}

float segDist(vec3 ro, vec3 rd, vec3 a, vec3 b, out float ta)
{
    vec3 ba = b - a, oa = ro - a;
    float bb = dot(ba, ba), rb = dot(rd, ba), ob = dot(oa, ba), or = dot(oa, rd);
    float den = bb - rb * rb;
    float s = den > 1e-6 ? clamp((ob - rb * or) / den, 0.0, 1.0) : 0.0;
    float t = max(dot(a + ba * s - ro, rd), 0.0);
    ta = length(a - ro);
    return length(ro + rd * t - (a + ba * s));
}

vec3 bolt(vec3 ro, vec3 rd)
{
    vec3 top = uB + vec3(0.0, uC.y - 0.25 * uCR, 0.0);
    vec3 prev = top;
    vec3 add = vec3(0.0);
    for (int i = gZ + 1; i <= 9; i++)
    {
        float s = float(i) / 9.0;
        vec3 p = mix(top, uB, s);
        if (i < 9) p += vec3((hash(vec2(float(i - 1), 3.0)) - 0.5) * 40.0, 0.0, (hash(vec2(float(i - 1), 7.0)) - 0.5) * 30.0) * (1.0 - 0.2 * s);
        float ta;
        float d = segDist(ro, rd, prev, p, ta) / (1.0 + 0.0025 * ta);
        add += vec3(0.95, 0.92, 1.0) * (0.9 * exp(-0.9 * d) + 0.08 * exp(-0.05 * d));
        prev = p;
    }
    return add * uWx.y;
}

// ---- splashes
float splash1(vec3 p, vec4 s)
{
    float a = s.z, z = s.w;
    if (a < 0.0 || a > 3.2 || z <= 0.0) return 1e9;
    vec3 q = p - vec3(s.x, 0.0, s.y);
    float fade = 1.0 - smoothstep(1.2, 3.2, a);
    float R = z * (0.9 + 2.0 * sqrt(a));
    float rq = length(q.xz);
    float ring = max(abs(rq - 0.7 * R) - (0.22 * R * fade + 0.04 - 0.4 * z * (1.0 - fade)), abs(q.y) - 0.025 * z);
    if (ring < 0.3 && fbm(2.4 * q.xz / z + s.x) < 0.42) ring += 0.05 * z;
    float h = 2.2 * z * smoothstep(0.0, 0.25, a) * (1.0 - smoothstep(0.45, 1.4, a));
    float d = ring;
    if (h > 0.01)
    {
        float cr = z * (0.6 + 0.9 * a) + 0.5 * max(q.y, 0.0);
        float ang = atan(q.z, q.x);
        float spikes = 0.7 * vn(vec2(5.0 * ang, s.x)) + 0.3 * vn(vec2(17.0 * ang, s.x + 3.0));
        float wall = abs(rq - cr) - 0.05 * z * (1.0 - 0.6 * clamp(q.y / h, 0.0, 1.0));
        wall = max(wall, max(-q.y, q.y - h * (0.45 + 0.55 * spikes)));
        if (spikes < 0.22) wall = max(wall, 0.05);
        if (wall < 0.2) wall += 0.02 * z * (fbm3(6.0 * q / z) - 0.5);
        d = min(d, wall);
    }
    for (int i = gZ; i < 26; i++)
    {
        float fi = float(i);
        float hd = 0.2417 * fi + 0.5 * hash(vec2(fi, s.x));
        float vh = z * (1.2 + 2.0 * hash(vec2(fi, 2.0)));
        float vy = z * (3.0 + 4.5 * hash(vec2(fi, 3.0)));
        vec3 dp = vec3(vh * a * cos(hd), vy * a - 4.9 * a * a, vh * a * sin(hd));
        if (dp.y < -0.2) continue;
        d = min(d, length(q - dp) - (0.035 + 0.04 * z) * (1.0 - 0.25 * a));
    }
    return d;
}

float spSD(vec3 p)
{
    float d = 1e9;
    for (int i = gZ; i < 3; i++) d = min(d, splash1(p, uSp[i]));
    return d;
}

// The nearest splash along the ray before tmax, or -1.
float spMarch(vec3 ro, vec3 rd, float tmax)
{
    bool near = false;
    for (int i = gZ; i < 3; i++)
    {
        vec4 s = uSp[i];
        if (s.z < 0.0 || s.z > 3.2 || s.w <= 0.0) continue;
        vec3 oc = ro - vec3(s.x, 1.5 * s.w, s.y);
        float b = dot(oc, rd);
        float c = dot(oc, oc) - 64.0 * s.w * s.w;
        if (b * b - c > 0.0 && -b + sqrt(b * b - c) > 0.0) near = true;
    }
    if (!near) return -1.0;
    float t = 0.2;
    for (int k = gZ; k < 64; k++)
    {
        float d = spSD(ro + rd * t);
        if (d < 0.002 * t + 0.004) return t;
        t += max(0.7 * d, 0.02);
        if (t > tmax) break;
    }
    return -1.0;
}

vec3 shadeSplash(vec3 p, vec3 rd)
{
    vec3 g = vec3(0.0);
    for (int i = gZ; i < 6; i++) g = sixAdd(g, i, spSD(p + sixOffset(i, 0.01)));
    vec3 n = normalize(g);
    vec3 c = mix(vec3(0.60, 0.76, 0.82), vec3(0.97, 0.99, 0.99), clamp(0.4 + 0.6 * dot(n, uSun) + 0.3 * n.y, 0.0, 1.0))
           + 0.25 * pow(max(dot(reflect(rd, n), uSun), 0.0), 30.0);
    return c * mix(vec3(0.40, 0.45, 0.62), vec3(1.0), clamp(uEnv.x, 0.0, 1.0)) * (1.0 - 0.35 * uEnv.w);
}

// ---- rain and snow in the air (kind 0 snow, 1 rain)
vec3 drift(vec3 col, vec3 ro, vec3 rd, float cy, float tSurf, float kind)
{
    float amt = uPrec.x;
    bool snow = kind < 0.5;
    float d = snow ? 2.6 : 1.6;
    for (int i = gZ; i < 6; i++)
    {
        float fi = float(i);
        float t = d / max(dot(rd, uF), 0.2);
        if (t > tSurf) break;
        vec3 p = rd * t;
        float a = dot(p, uR), b = dot(p, uU);
        if (snow) { b += 1.1 * uT; a += 0.25 * sin(0.6 * uT + 0.7 * b); }
        else { b += 11.0 * uT; a += 0.12 * b; }
        float cs = d * (snow ? 0.11 : 0.075);
        vec2 g = vec2(a, b) / cs;
        vec2 id = floor(g);
        vec2 f = fract(g) - 0.5;
        if (hash(id + 9.0 * fi) >= (snow ? 0.58 : 0.5))
        {
            vec2 o = (vec2(hash(id + 3.7 + fi), hash(id + 5.1 + fi)) - 0.5) * 0.7;
            vec2 l = f - o;
            if (snow)
            {
                float rr = (0.016 + 0.014 * hash(id + 1.3)) / cs;
                float disc = 1.0 - smoothstep(0.6 * rr, rr, length(l));
                col = mix(col, vec3(0.98, 0.98, 0.99), disc * 0.95 * min(1.0, 1.6 * amt));
            }
            else
            {
                float hw = 0.007 / cs + 0.012, hl = 0.42 / cs;
                float s = (1.0 - smoothstep(0.5 * hw, hw, abs(l.x))) * (1.0 - smoothstep(0.7 * hl, hl, abs(l.y)));
                col = mix(col, vec3(0.62, 0.68, 0.78), s * 0.75 * amt);
            }
        }
        d *= 1.62;
    }
    return col;
}

// ---- small lights: insects, fireflies, the glowing life of the deep floor
float rayPoint(vec3 ro, vec3 rd, vec3 p, out float tb)
{
    tb = dot(p - ro, rd);
    return length(ro + rd * tb - p);
}

vec3 lights(vec3 col, vec3 ro, vec3 rd, float tmax)
{
    for (int i = gZ; i < 12; i++)
    {
        if (i >= uGn) break;
        vec4 g = uG[i];
        if (uGk < 1.5)
        {
            for (int n = gZ; n < 5; n++)
            {
                float fn = float(n);
                vec3 p = g.xyz + vec3(3.0 * sin(0.7 * uT + 2.0 * fn + g.w), 0.8 * sin(1.1 * uT + fn) + 0.3 * fn, 3.0 * cos(0.5 * uT + 1.7 * fn + g.w));
                float tb;
                float d = rayPoint(ro, rd, p, tb);
                if (tb < 0.3 || tb > tmax) continue;
                if (uGk > 0.5)
                {
                    float tw = 0.6 + 0.4 * sin(3.0 * uT + 2.1 * fn + g.w);
                    float rr = max(0.13, 0.0045 * tb);
                    col += vec3(0.98, 0.90, 0.55) * (1.0 - smoothstep(0.5 * rr, rr, d) + 0.6 * exp(-d * d / (9.0 * rr * rr))) * tw * exp(-tb / 90.0);
                }
                else
                {
                    float rr = max(0.1, 0.0035 * tb);
                    float m = 1.0 - smoothstep(0.7 * rr, rr, d);
                    col = mix(col, vec3(0.16, 0.30, 0.26) + 0.25 * (1.0 - d / rr), m * exp(-tb / 60.0));
                }
            }
        }
        else
        {
            for (int n = gZ; n < 3; n++)
            {
                float fn = float(n);
                float ph = g.w + 1.7 * fn;
                vec3 base = g.xyz + (n == 0 ? vec3(0.0) : vec3((hash(vec2(g.w, fn)) - 0.5) * 6.0, 0.0, (hash(vec2(fn, g.w)) - 0.5) * 6.0));
                float hgt = 1.6 + 2.4 * fract(0.37 * ph);
                vec3 tip = base + vec3(0.3 * sin(0.3 * uT + ph), hgt, 0.0);
                float ta;
                float ds = segDist(ro, rd, base - vec3(0.0, 1.2, 0.0), tip, ta);
                float fade = exp(-ta / 95.0);
                if (ta > 0.3 && ta < tmax) col = mix(col, vec3(0.10, 0.22, 0.24), (1.0 - smoothstep(0.03, 0.06, ds)) * fade);
                float tb;
                vec3 bulb = tip + vec3(0.0, 0.3, 0.0);
                float d = rayPoint(ro, rd, bulb, tb);
                if (tb < 0.3 || tb > tmax) continue;
                float rad = (0.55 + 0.14 * sin(2.0 * uT + ph)) * (n == 0 ? 1.0 : 0.7) * 0.3;
                float sh = clamp(1.0 - d / rad, 0.0, 1.0);
                col = mix(col, vec3(0.77, 0.96, 0.81) * (0.75 + 0.35 * sh), (1.0 - smoothstep(0.8 * rad, rad, d)) * exp(-tb / 95.0));
                col += vec3(0.50, 0.85, 0.62) * 0.45 * exp(-0.35 * d * d) * exp(-tb / 95.0);
            }
            float tb;
            vec3 orb = g.xyz + vec3(0.0, 5.0 + 0.6 * sin(0.5 * uT + g.w), 0.0);
            float d = rayPoint(ro, rd, orb, tb);
            if (tb > 0.3 && tb < tmax) col += vec3(0.77, 0.96, 0.81) * (0.8 * exp(-d * d * 20.0) + 0.25 * exp(-d * d)) * exp(-tb / 95.0);
        }
    }
    return col;
}

// Narrows a ground crossing between a (above) and b (below) by n halvings; returns b and
// leaves the kind, fade and rel of the ground there.
float bisect(vec3 ro, vec3 rd, float a, float b, int n, out float kind, out float fade, out float rel)
{
    for (int j = gZ; j < 6; j++)
    {
        if (j >= n) break;
        float m = 0.5 * (a + b);
        vec3 q = ro + rd * m;
        gPy = q.y;
        if (q.y < th(q.xz)) b = m; else a = m;
    }
    vec3 q = ro + rd * b;
    gPy = q.y;
    terr(q.xz, kind, fade, rel);
    return b;
}

// ---- land march: (t, hit) with hit 1 land, 2 tree, 0 none; kind, fade, rel of the hit
vec2 landMarch(vec3 ro, vec3 rd, float t0, float tEnd, bool trees, out float kind, out float fade, out float rel, out float mat)
{
    float t = t0, tp = t0;
    kind = 9.0; fade = 1.0; rel = 9.0; mat = 0.0;
    int halvings = 0;
    for (int i = gZ; i < 240; i++)
    {
        vec3 p = ro + rd * t;
        gPy = p.y;
        float k, f, r;
        float g = terr(p.xz, k, f, r);
        float above = p.y - g;
        if (above < 0.0) { halvings = 5; break; }
        float cap = 1e9;
        if (trees && !gFar && t < 190.0 && above < 11.0 && (isForest(k) || (k > 6.5 && k < 7.5)))
        {
            vec2 td = treeSD(p);
            if (td.x < 0.012 + 0.0015 * t && td.y > 0.5) { mat = td.y; kind = 1.0; fade = f; return vec2(t, 2.0); }
            cap = max(0.9 * td.x, 0.05);
        }
        bool steep = ((k > 1.5 && k < 2.5) || (k > 3.5 && k < 4.5)) && r < 1.0;
        float st = max(0.25, above * (steep ? 0.26 : 0.42)) + 0.006 * t;
        if (steep) st = min(st, 4.0 + 0.03 * t);
        st = min(st, cap);
        if (t >= tEnd) return vec2(t, 0.0);
        tp = t;
        t = min(t + st, tEnd);
    }
    // Out of steps short of the limit: carry on with longer steps.
    for (int i = gZ; i < 64; i++)
    {
        if (halvings > 0 || t >= tEnd) break;
        vec3 p = ro + rd * t;
        gPy = p.y;
        float above = p.y - th(p.xz);
        if (above < 0.0) { halvings = 6; break; }
        tp = t;
        t = min(t + max(0.6, 0.5 * above) + 0.02 * t, tEnd);
    }
    if (halvings == 0) return vec2(t, 0.0);
    return vec2(bisect(ro, rd, tp, t, halvings, kind, fade, rel), 1.0);
}

// Land met by a reflected ray (high quality): 48 steps within 1400; t or -1.
float reflMarch(vec3 ro, vec3 rd, out float kind, out float fade, out float rel)
{
    kind = 9.0; fade = 1.0; rel = 9.0;
    vec2 sp = landSpan(ro, rd, 1400.0);
    if (sp.y < sp.x) return -1.0;
    float t = max(sp.x, 0.5), tp = t;
    for (int i = gZ; i < 48; i++)
    {
        vec3 p = ro + rd * t;
        gPy = p.y;
        float above = p.y - th(p.xz);
        if (above < 0.0)
        {
            return bisect(ro, rd, tp, t, 4, kind, fade, rel);
        }
        tp = t;
        t += max(0.8, 0.5 * above) + 0.01 * t;
        if (t > sp.y) break;
    }
    return -1.0;
}

float dOf(float t) { return sqrt(clamp(t / 2000.0, 0.0, 1.0)); }

// ---- bubbles under water
vec3 bubbles(vec3 col, vec3 ro, vec3 rd, float tmax)
{
    for (int i = gZ; i < 8; i++)
    {
        vec4 pf = uPf[i];
        if (pf.w < 0.0) continue;
        for (int k = gZ; k < 6; k++)
        {
            vec2 h = vec2(float(i) + 0.5, float(k) + 0.25);
            float life = 2.4 + 1.8 * hash(h);
            float a = pf.w;
            if (a > life) continue;
            float sp = 0.35 + 0.95 * hash(h + 1.3);
            vec3 c = pf.xyz + vec3((hash(h + 2.1) - 0.5) * 1.1 + 0.08 * sin(5.0 * a + h.y), sp * a, (hash(h + 3.4) - 0.5) * 1.1 + 0.08 * cos(4.0 * a + h.y));
            if (c.y > -0.05) continue;
            float rad = (0.045 + 0.085 * hash(h + 4.2)) * (1.0 - 0.5 * a / life);
            float tb;
            float d = rayPoint(ro, rd, c, tb);
            if (d > rad || tb < 0.05 || tb > tmax) continue;
            float nz = sqrt(max(0.0, 1.0 - d * d / (rad * rad)));
            float rim = 1.0 - nz;
            col = mix(col, vec3(0.92, 0.99, 0.99) * (0.3 + 0.7 * rim * rim), 1.0 - smoothstep(0.6 * life, life, a));
        }
    }
    if (uBub.w >= 0.0 && uBub.w < 4.0)
    {
        for (int k = gZ; k < 16; k++)
        {
            vec2 h = vec2(float(k) + 0.7, 9.3);
            float a = uBub.w;
            vec3 c = uBub.xyz + vec3((hash(h) - 0.5) * 1.4, (1.0 + 1.6 * hash(h + 1.1)) * a, (hash(h + 2.2) - 0.5) * 1.4);
            if (c.y > -0.05) continue;
            float rad = 0.03 + 0.06 * hash(h + 3.3);
            float tb;
            float d = rayPoint(ro, rd, c, tb);
            if (d > rad || tb < 0.05 || tb > tmax) continue;
            float rim = 1.0 - sqrt(max(0.0, 1.0 - d * d / (rad * rad)));
            col = mix(col, vec3(0.92, 0.99, 0.99) * (0.25 + 0.75 * rim), 1.0 - smoothstep(2.5, 4.0, a));
        }
    }
    return col;
}

// ---- one pixel above the sea
vec3 aboveWater(vec3 rd, float cy, out float dz)
{
    float day = clamp(uEnv.x, 0.0, 1.0);
    float gloom = uEnv.w, fog = uEnv.z;
    bool hq = uQ > 0.5;
    vec3 ro = vec3(0.0, cy, 0.0);
    vec3 col = sky(rd);
    vec3 hz = hazeCol(rd);
    dz = 1.0;
    float tS = 1e9;
    if (rd.y < -0.0005)
    {
        tS = cy / -rd.y;
        for (int i = gZ; i < 5; i++) tS = max(0.2, (cy - waveH(uCam.xz + tS * rd.xz)) / -rd.y);
    }
    float vis = (1700.0 + 2.2 * cy) * (1.0 - 0.86 * fog) * (1.0 - 0.45 * gloom);
    float lim = min(tS, vis);
    gNear = 170.0;

    float kind = 9.0, fade = 1.0, rel = 9.0, mat = 0.0;
    vec2 hit = vec2(lim, 0.0);
    vec2 sp = landSpan(ro, rd, lim);
    if (sp.y > sp.x)
        hit = landMarch(ro, rd, max(1.0, sp.x - 0.5), min(lim, sp.y + 0.5), true, kind, fade, rel, mat);

    float tLm = hit.y > 0.5 ? hit.x : min(tS + 14.0, vis);
    vec2 lm = crMarch(ro, rd, tLm);
    vec3 lmCol = vec3(0.0);
    if (lm.x > 0.0) lmCol = crShade(ro + rd * lm.x, rd, lm.y, false, vec3(0.0));
    float glowKeep = gGlow;
    float tSurf = 1e9;

    if (hit.y > 1.5)
    {
        vec3 p = ro + rd * hit.x;
        col = mix(shadeTree(p, mat), hz, haze(hit.x, ro, rd, vis));
        dz = dOf(hit.x);
        tSurf = hit.x;
    }
    else if (hit.y > 0.5)
    {
        vec3 p = ro + rd * hit.x;
        col = mix(shadeLand(p, hit.x, kind, fade, rel, hq), hz, haze(hit.x, ro, rd, vis));
        dz = dOf(hit.x);
        tSurf = hit.x;
    }
    else if (tS < 1e8)
    {
        vec3 p = ro + rd * tS;
        vec2 w = uCam.xz + p.xz;
        gPy = -1e9;
        float dep = -th(p.xz);
        vec3 base = mix(vec3(0.34, 0.62, 0.62), vec3(0.12, 0.34, 0.44), 1.0 - exp(-max(dep, 0.0) / 9.0));
        float e = 0.35;
        vec3 wh = vec3(0.0), rh = vec3(0.0);
        vec2 rw = mod(w, vec2(2000.0)) * 0.08;
        vec2 rp = rw + uT * vec2(0.05, 0.03) * 0.08;
        vec2 rq = rw + uT * vec2(-0.04, 0.0) * 0.08;
        for (int i = gZ; i < 3; i++)
        {
            vec2 o = i == 1 ? vec2(1.0, 0.0) : (i == 2 ? vec2(0.0, 1.0) : vec2(0.0));
            float v = waveH(w + e * o);
            float r = fbm(rp + 0.1 * o) + fbm(rq + 0.1 * o);
            if (i == 0) { wh.x = v; rh.x = r; } else if (i == 1) { wh.y = v; rh.y = r; } else { wh.z = v; rh.z = r; }
        }
        float h0 = wh.x;
        vec3 n = normalize(vec3(wh.x - wh.y, e, wh.x - wh.z));
        float rs = 0.07 + 0.12 * gloom;
        n = normalize(n + rs * vec3(rh.x - rh.y, 0.0, rh.x - rh.z));
        float fres = 0.10 + 0.90 * pow(1.0 - clamp(-rd.y, 0.0, 1.0), 5.0);
        vec3 rf = reflect(rd, n);
        rf.y = abs(rf.y);
        vec3 refl = sky(rf);
        float seaHaze = 0.85;
        if (hq)
        {
            float rk, rfd, rr;
            vec3 ro2 = p + vec3(0.0, 0.05, 0.0);
            float tr = reflMarch(ro2, rf, rk, rfd, rr);
            if (tr > 0.0)
            {
                vec3 q = ro2 + rf * tr;
                refl = mix(shadeLand(q, tr, rk, rfd, rr, false) * 0.88, hazeCol(rf), 0.7 * haze(tr, ro2, rf, vis));
                seaHaze = 0.55;
            }
        }
        refl = mix(refl, 0.5 * refl + vec3(0.07, 0.07, 0.11), 0.85 * cloudCover(p.xz));
        vec3 water = mix(base, refl, 0.22 + 0.72 * fres);
        float moon = uSky.w * (1.0 - day);
        water += vec3(1.0, 0.88, 0.70) * 1.2 * pow(max(dot(reflect(rd, n), uSun), 0.0), 220.0) * (0.5 * day + 0.4 * moon);
        if (lm.x > tS)
        {
            vec3 lp = ro + rd * lm.x;
            water = mix(water, lmCol, 0.85 * exp(-max(-lp.y, 0.0) / 2.2));
        }
        if (uPrec.x > 0.01 && uPrec.y < 0.5)
        {
            vec2 g = w / 1.1;
            vec2 id = floor(g);
            vec2 f = fract(g) - 0.5;
            float ph = fract(uT * 0.9 + hash(id));
            float ring = 1.0 - smoothstep(0.0, 0.06, abs(length(f) - 0.45 * ph));
            water = mix(water, vec3(0.92, 0.96, 0.98), ring * (1.0 - ph) * 0.6 * uPrec.x * exp(-tS / 40.0));
        }
        float foam = (1.0 - smoothstep(0.2, 1.4, dep)) * (0.45 + 0.25 * sin(1.5 * uT + 7.0 * fbm(0.3 * mod(w, vec2(2000.0)))));
        water = mix(water, vec3(0.985), clamp(foam, 0.0, 1.0));
        if (gloom > 0.01)
        {
            float A = waveAmp();
            water *= 1.0 + 0.55 * gloom * clamp(h0 / A, -1.0, 1.0);
            water = mix(water, vec3(0.95), gloom * smoothstep(0.25 * A, 0.6 * A, h0) * 0.8);
        }
        col = mix(water, hz, seaHaze * haze(tS, ro, rd, vis));
        dz = dOf(tS);
        tSurf = tS;
    }

    if (lm.x > 0.0 && lm.x < tSurf)
    {
        vec3 lp = ro + rd * lm.x;
        col = mix(lmCol, hz, haze(lm.x, ro, rd, vis));
        dz = dOf(lm.x);
        tSurf = lm.x;
    }
    float tsp = spMarch(ro, rd, min(tSurf, 200.0));
    if (tsp > 0.0)
    {
        col = shadeSplash(ro + rd * tsp, rd);
        dz = dOf(tsp);
        tSurf = tsp;
    }
    col = lights(col, ro, rd, tSurf);
    col += vec3(0.98, 0.80, 0.50) * glowKeep;

    // The cloud deck: inside it the picture whitens; above it a sea of clouds.
    col = mix(col, vec3(0.975, 0.965, 0.96), 0.8 * smoothstep(250.0, 330.0, cy) * (1.0 - smoothstep(470.0, 560.0, cy)));
    if (cy > 560.0 && rd.y < 0.0)
    {
        float tc = (cy - 515.0) / -rd.y;
        if (tc < tSurf)
        {
            vec2 w = uCam.xz + rd.xz * tc;
            float pat = sin(0.004 * w.x) * sin(0.0047 * w.y) + 0.6 * sin(0.011 * w.x + 0.009 * w.y);
            float c = smoothstep(-0.1, 0.7, pat) * 0.85 * (1.0 - smoothstep(600.0, 4000.0, tc));
            c = max(c, 0.5 * smoothstep(600.0, 6000.0, tc));
            col = mix(col, vec3(0.975, 0.965, 0.96) * mix(vec3(0.36, 0.35, 0.58), vec3(1.0), day), c);
        }
    }

    vec4 wx = weather(ro, rd, min(tSurf, 6000.0));
    col = col * wx.a + wx.rgb;
    if (uWx.y > 0.02) col += bolt(ro, rd);
    if (uPrec.x > 0.01) col = drift(col, ro, rd, cy, tSurf, uPrec.y > 0.5 ? 0.0 : 1.0);
    return col;
}

// ---- one pixel under the sea
vec3 belowWater(vec3 rd, float cy, out float dz)
{
    float day = clamp(uEnv.x, 0.0, 1.0);
    vec3 ro = vec3(0.0, cy, 0.0);
    dz = 1.0;
    gNear = 1e9;
    float dp = clamp(-cy / 300.0, 0.0, 1.0);
    vec3 deep = mix(vec3(0.18, 0.52, 0.58), vec3(0.03, 0.07, 0.16), dp) * mix(0.45, 1.0, day);
    vec3 bg = mix(0.68 * deep, 1.5 * deep + 0.06 * (1.0 - dp), clamp(0.7 * rd.y + 0.4, 0.0, 1.0));
    vec3 col = bg;
    float tEnd = 260.0;

    if (rd.y > 0.0)
    {
        float tc = -cy / rd.y;
        vec2 w = uCam.xz + rd.xz * tc;
        vec3 sw = swell(mod(w, vec2(4000.0)), uT);
        float k = 2.3 / (1.0 + 0.05 * tc);
        vec3 n = normalize(vec3(-sw.x * k, 1.0, -sw.z * k));
        vec3 rf = reflect(rd, -n);
        gPy = -1e9;
        float fl = -th(rd.xz * tc);
        vec3 c = mix(0.72 * deep, 2.1 * deep + vec3(0.04, 0.11, 0.11), clamp(0.5 + 1.7 * rf.y + 0.45 * (sw.y - 0.55), 0.0, 1.0))
               + vec3(0.5, 0.9, 0.88) * 0.16 * smoothstep(0.8, 1.25, sw.y);
        c *= 1.0 + 0.7 * exp(-max(fl, 0.0) / 12.0);
        float ci = dot(rd, n);
        float win = 1.0 - 1.77 * (1.0 - ci * ci);
        if (win > 0.0)
        {
            vec3 tr = refract(rd, -n, 1.33);
            if (dot(tr, tr) < 1e-6) tr = rd;
            tr.y = max(tr.y, 0.3);
            tr = normalize(tr);
            vec3 sc = sky(tr) * 1.12 + vec3(1.0, 0.96, 0.85) * 1.1 * pow(max(dot(tr, uSun), 0.0), 70.0) * day;
            c = mix(c, sc, 0.94 * smoothstep(0.0, 0.2, win));
        }
        col = mix(bg, c, exp(-tc / (48.0 + 40.0 * (1.0 - dp))) * (1.0 - 0.92 * dp));
        dz = dOf(tc);
        tEnd = tc;
    }

    // Light shafts from the sun through the surface.
    vec3 L = normalize(vec3(0.75 * uSun.x, max(uSun.y, 0.25) + 0.6, 0.75 * uSun.z));
    vec3 ax = normalize(cross(L, abs(L.x) < 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, 1.0)));
    vec3 ay = cross(L, ax);
    float ang = atan(dot(rd, ay), dot(rd, ax));
    float pat = 0.5 + 0.25 * sin(7.0 * ang + 0.05 * uT) + 0.15 * sin(13.0 * ang - 0.08 * uT) + 0.1 * sin(29.0 * ang + 0.11 * uT);
    col += vec3(0.55, 0.85, 0.80) * pow(smoothstep(0.5, 0.95, pat), 1.5) * pow(max(dot(rd, L), 0.0), 1.5)
         * (1.0 - dp) * (0.2 + 0.2 * exp(cy / 6.0)) * mix(0.35, 1.0, day);

    // The floor.
    float t = 0.5;
    float tf = -1.0;
    for (int i = gZ; i < 70; i++)
    {
        vec3 p = ro + rd * t;
        gPy = p.y;
        float above = p.y - th(p.xz);
        if (above < 0.0) { tf = t; break; }
        t += max(0.4, 0.45 * above);
        if (t > min(260.0, tEnd)) break;
    }
    if (tf > 0.0)
    {
        vec3 p = ro + rd * tf;
        vec3 n = landNormal(p, 0.6);
        vec2 w = mod(uCam.xz + p.xz, WS);
        vec3 c = mix(vec3(0.78, 0.74, 0.60), vec3(0.40, 0.46, 0.44), smoothstep(0.15, 0.5, 1.0 - n.y))
               * (0.74 + 0.34 * cfbm(0.33 * w) + 0.16 * cfbm(1.9 * w + 3.0));
        float depth = max(-p.y, 0.0);
        vec2 s0 = mod(w, vec2(4000.0)) - 0.3 * depth * uSun.xz;
        float spread = 0.42 * clamp(depth, 1.0, 16.0) + 0.5;
        vec2 m0 = vec2(0.0), mx = vec2(0.0), mz = vec2(0.0);
        for (int i = gZ; i < 3; i++)
        {
            vec2 o = i == 1 ? vec2(0.3, 0.0) : (i == 2 ? vec2(0.0, 0.3) : vec2(0.0));
            vec2 m = s0 + o + spread * swell(s0 + o, uT).xz;
            if (i == 0) m0 = m; else if (i == 1) mx = m; else mz = m;
        }
        float det = ((mx.x - m0.x) * (mz.y - m0.y) - (mx.y - m0.y) * (mz.x - m0.x)) / 0.09;
        float caus = min(1.0 / (abs(det) + 0.22), 3.6) * 0.42;
        c *= 1.6 * deep + 0.12 + vec3(0.6, 0.9, 0.85) * 0.55 * caus * max(n.y, 0.0) * (1.0 - dp);
        col = mix(c, bg, max(1.0 - exp(-tf / (55.0 + 40.0 * (1.0 - dp))), smoothstep(150.0, 240.0, tf)));
        dz = dOf(tf);
        tEnd = tf;
    }

    vec2 lm = crMarch(ro, rd, tEnd);
    float glowKeep = gGlow;
    if (lm.x > 0.0)
    {
        vec3 lp = ro + rd * lm.x;
        col = mix(crShade(lp, rd, lm.y, true, deep), bg, 1.0 - exp(-lm.x / (60.0 + 50.0 * (1.0 - dp))));
        dz = dOf(lm.x);
        tEnd = lm.x;
    }
    col = lights(col, ro, rd, tEnd);
    col += vec3(0.77, 0.96, 0.81) * glowKeep * (1.0 + dp);
    return bubbles(col, ro, rd, tEnd);
}

#ifndef WORLD_PROBE
void main()
{
    vec2 uv = (2.0 * gl_FragCoord.xy - uRes) / uRes.y;
    gZ = uN < -1 ? 1 : 0;
    gGlow = 0.0;
    vec3 rd = normalize(uF + 0.85 * uv.x * uR + 0.85 * uv.y * uU);
    vec2 X = mod(uCam.xz + 2.2 * rd.xz, WS);
    float lvl = 0.16 * sin(1.6 * uT + 0.7 * X.x + 0.3 * X.y) + 0.09 * sin(1.1 * uT + 1.1 * X.y - 0.4 * X.x);
    float sdw = uCam.y + 2.2 * rd.y - lvl;
    float dz = 1.0;
    vec3 col;
    if (sdw >= 0.0) col = aboveWater(rd, max(uCam.y, 0.03), dz);
    else col = belowWater(rd, min(uCam.y, -0.03), dz);

    float a = abs(sdw);
    col = mix(col, vec3(0.92, 0.98, 0.98), 0.9 * (1.0 - smoothstep(0.0, 0.05, a)));
    if (sdw < 0.0) col = mix(col, col * vec3(0.85, 0.95, 0.97), 0.5 * (1.0 - smoothstep(0.0, 0.25, -sdw)));
    col = mix(col, PAPER, 0.2 * clamp(uCall, 0.0, 1.0));
    gl_FragColor = vec4(clamp(col, 0.0, 1.0), dz);
}
#endif
