in vec3 v_base;
in vec3 v_light;
in float v_fog;
in float v_alpha;
in vec3 v_local;
in float v_stripes;
#ifdef PRINTED
uniform sampler2D u_tex;
in vec2 v_uv;
in float v_printed;
#endif
void main() {
#ifdef PRINTED
    vec3 c = mix(v_base, texture(u_tex, v_uv).rgb, v_printed);
    o_color = vec4(mix(u_fog_color, c * mix(v_light, vec3(1.1), 0.5 * v_printed), v_fog), 1.0);
#else
    float s = step(0.5, fract((v_local.x + v_local.y + v_local.z) * 1.4)) * v_stripes;
    vec3 c = mix(v_base, vec3(0.07, 0.07, 0.08), s);
    o_color = vec4(mix(u_fog_color, c * v_light, v_fog), v_alpha);
#endif
}
