// Road pieces, worked out per pixel rather than read from a texture (a
// filtered fetch at the road's glancing angle costs more than all of this):
// asphalt with a fine grain near the eye and darker wheel tracks, red and
// white kerbs, solid edge lines and a dashed centre line, their long edges
// softened over a pixel; the markings carry on from piece to piece (the
// metres before it) and the ends are cut along the bend. Plain sides, with
// a warning band on a raised road.
flat out vec4 v_geom;  // half the length, tangent of half the mitre, metres before, width
flat out vec3 v_tint;
flat out float v_bridge;
out vec2 v_local;      // metres across and along from the middle
out vec3 v_light;
out float v_fog;
out float v_side;
out float v_depth;     // metres below the surface
out float v_grain;     // how much grain shows: none where it would be finer than a pixel
void main() {
    vec3 local = a_pos * i_scale.xyz;
    local.z -= 2.0 * a_pos.z * local.x * i_extra.x;
    vec3 world = i_pos.xyz + qrot(i_rot, local);
    vec3 n = qrot(i_rot, a_normal);
    v_light = ambient_of(n) + u_sun_color * max(dot(n, u_sun_dir), 0.0);
    v_geom = vec4(0.5 * i_scale.z, i_extra.x, i_extra.y, i_scale.x);
    float grey = dot(i_color.rgb, vec3(0.333));
    v_tint = vec3(0.36) + (i_color.rgb - vec3(grey)) * 0.18;
    v_bridge = i_extra.z;
    v_local = local.xz;
    v_side = a_normal.y > 0.5 ? 0.0 : 1.0;
    v_depth = 0.5 * i_scale.y - local.y;
    v_grain = 0.09 * clamp(1.6 - length(world - u_eye) / 18.0, 0.0, 1.0);
    v_fog = fog_of(world);
    gl_Position = u_view_proj * vec4(world, 1.0);
}
