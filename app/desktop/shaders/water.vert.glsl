// Water: three sets of ripples, plane waves whose phases the vertices carry
// (a phase is linear across a flat tile), over a deep colour, the sky in it
// at a glancing look; see-through where it is looked into.
out vec3 v_phase;
out vec4 v_color;
void main() {
    vec3 world = i_pos.xyz + qrot(i_rot, a_pos * i_scale.xyz);
    vec2 p = world.xz;
    v_phase = vec3(dot(p, vec2(1.9, 0.7)) + u_time * 1.7, dot(p, vec2(-0.6, 2.3)) - u_time * 1.3,
                   dot(p, vec2(4.1, -3.3)) + u_time * 2.9);
    vec3 view = normalize(u_eye - world);
    float fresnel = pow(1.0 - max(view.y, 0.0), 3.0);
    float fog = fog_of(world);
    vec3 deep = i_color.rgb * vec3(0.45, 0.62, 0.8);
    v_color = vec4(mix(u_fog_color, mix(deep, u_fog_color * 1.05, fresnel * 0.7), fog),
                   mix(i_color.a, 1.0, fresnel * 0.6));
    gl_Position = u_view_proj * vec4(world, 1.0);
}
