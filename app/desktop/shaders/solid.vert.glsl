// Painted shapes: cars, wheels, props, and what is lit from within. One
// program for them all (each program a software rasteriser compiles costs
// memory), its way chosen by `u_mode`: 0 painted, 1 painted with warning
// stripes across the painted parts, in the shape's own frame so that they
// move with it, 2 lit from within, 3 the glow round a gate (its own shape
// again, a little larger and fainter towards its rim, its light added to
// what is behind it). PRINTED builds the finish banner's own program, which
// prints the banner texture on the parts marked for it.
uniform int u_mode;
out vec3 v_base;
out vec3 v_light;
out float v_fog;
out float v_alpha;
out vec3 v_local;
out float v_stripes;
#ifdef PRINTED
out vec2 v_uv;
out float v_printed;
#endif
void main() {
    vec3 local = a_pos * i_scale.xyz * (u_mode == 3 ? 1.1 : 1.0);
    vec3 world = i_pos.xyz + qrot(i_rot, local);
    vec3 n = normalize(qrot(i_rot, a_normal / max(i_scale.xyz, vec3(0.001))));
    vec3 base = mix(a_color.rgb, i_color.rgb, a_color.a);
    vec3 light = ambient_of(n) + u_sun_color * max(dot(n, u_sun_dir), 0.0);
    // A glint of the sun on paint.
    vec3 h = normalize(normalize(u_eye - world) + u_sun_dir);
    vec3 spec = vec3(pow(max(dot(n, h), 0.0), 24.0) * 0.4 * a_color.a);
    if (a_glow > 0.5 && a_glow < 1.5) {  // lamps
        light = vec3(1.25);
        spec = vec3(0.0);
    } else if (a_glow > 1.5 && a_glow < 2.5 && i_extra.x > 0.5) {  // brake lamps, braking
        base = vec3(1.0, 0.16, 0.1);
        light = vec3(1.7);
        spec = vec3(0.25, 0.05, 0.0);
    } else if (a_glow > 2.5 && a_glow < 3.5) {
        light = vec3(1.3);
    }
    float fog = fog_of(world);
    v_alpha = i_color.a;
    if (u_mode == 2) {
        base = i_color.rgb * (1.25 + 0.2 * sin(u_time * 5.0)) + vec3(0.12);
        light = vec3(1.0);
        spec = vec3(0.0);
    } else if (u_mode == 3) {
        float facing = abs(dot(n, normalize(u_eye - world)));
        base = i_color.rgb * (0.3 + 0.1 * sin(u_time * 5.0)) * facing * fog;
        light = vec3(1.0);
        spec = vec3(0.0);
        fog = 1.0;
        v_alpha = 1.0;
    }
    v_base = base;
    v_light = light + spec;
    v_fog = fog;
    v_local = local;
    v_stripes = u_mode == 1 ? a_color.a : 0.0;
#ifdef PRINTED
    bool cloth = a_glow > 3.5 && abs(a_normal.z) > 0.5;
    float u = (a_pos.x + 0.45) / 0.95;
    v_uv = vec2(a_normal.z > 0.0 ? 1.0 - u : u, (0.46 - a_pos.y) / 0.24);
    v_printed = cloth ? 1.0 : 0.0;
#endif
    gl_Position = u_view_proj * vec4(world, 1.0);
}
