flat in vec4 v_geom;
flat in vec3 v_tint;
flat in float v_bridge;
in vec2 v_local;
in vec3 v_light;
in float v_fog;
in float v_side;
in float v_depth;
in float v_grain;
// How much of a pixel lies within `r` of 0 along `t`, which changes by `w` a pixel.
float band(float t, float r, float w) { return clamp((r - abs(t)) / w + 0.5, 0.0, 1.0); }
void main() {
    float half_len = max(v_geom.x - v_local.x * v_geom.y, 0.01);
    float along = v_geom.z + (v_local.y / half_len + 1.0) * v_geom.x;
    float in_m = 0.5 * v_geom.w - abs(v_local.x);  // metres in from the nearer edge
    float w = fwidth(in_m) + 0.002;
    uvec2 cell = uvec2(ivec2(floor(v_local * 48.0)) + 4096);
    uint h = cell.x * 0x8da6b343u ^ cell.y * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    float grain = float((h >> 16) & 255u) / 255.0 - 0.5;
    float track = max(0.0, 1.0 - abs(abs(v_local.x) / v_geom.w - 0.25) * 14.0);
    vec3 c = v_tint * (1.0 - 0.1 * track) + vec3(grain * v_grain);
    float red = step(0.5, fract(along * 0.5));
    vec3 kerb = mix(vec3(0.93, 0.93, 0.92), vec3(0.84, 0.12, 0.1), red) * (0.95 + grain * 0.5 * v_grain);
    c = mix(c, vec3(0.88), band(in_m - 0.92, 0.12, w));
    float dash = step(fract(along * 0.125), 0.5);
    c = mix(c, vec3(0.9, 0.9, 0.78), band(v_local.x, 0.11, fwidth(v_local.x) + 0.002) * dash);
    c = mix(c, kerb, clamp((0.62 - in_m) / w + 0.5, 0.0, 1.0));
    if (v_side > 0.5) {
        float stripe = step(0.5, fract((along + v_depth) * 0.7));
        vec3 stripes = mix(vec3(0.96, 0.74, 0.08), vec3(0.09), stripe);
        vec3 side = v_bridge > 0.5 ? vec3(0.6, 0.6, 0.58) : vec3(0.3, 0.3, 0.31);
        c = mix(side, stripes, step(v_depth, 0.3) * v_bridge);
    }
    o_color = vec4(mix(u_fog_color, c * v_light, v_fog), 1.0);
}
