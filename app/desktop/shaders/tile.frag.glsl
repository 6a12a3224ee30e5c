in vec2 v_uv;
in vec3 v_tint;
in float v_fog;
#ifdef GROUND
in float v_grain;
#else
uniform sampler2D u_tex;
uniform vec3 u_under;
#endif
void main() {
#ifdef GROUND
    // Grass worked out here rather than read: blades a few centimetres
    // across, fading into the broad tint with distance.
    uvec2 cell = uvec2(ivec2(floor(v_uv * 128.0)) + 65536);
    uint h = cell.x * 0x8da6b343u ^ cell.y * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    float blade = float((h >> 16) & 255u) / 255.0 - 0.5;
    float tuft = float((h >> 8) & 255u) / 255.0 - 0.5;
    vec3 c = v_tint * (1.0 + (blade + 0.5 * tuft) * v_grain);
#else
    vec4 t = texture(u_tex, v_uv);
    vec3 c = mix(u_under, t.rgb * v_tint, t.a);
#endif
    o_color = vec4(mix(u_fog_color, c, v_fog), 1.0);
}
