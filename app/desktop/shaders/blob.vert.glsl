// A soft shadow: a patch on a surface, darkest in its middle and fading to
// its rim, clipped to the surface's width; it darkens what is drawn there.
out vec2 v_at;
out float v_clip;
out float v_dark;
void main() {
    vec3 world = i_pos.xyz + qrot(i_rot, a_pos * i_scale.xyz);
    v_at = a_pos.xz * 2.0;
    v_clip = i_extra.w - abs(dot(world.xz, i_extra.xy) - i_extra.z);
    v_dark = i_color.a * fog_of(world);
    gl_Position = u_view_proj * vec4(world, 1.0);
}
