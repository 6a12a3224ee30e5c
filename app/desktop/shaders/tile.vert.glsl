// Tiles of ground and of a drop's cloud sea, one source for both built
// twice (a software rasteriser runs both sides of a branch, and the grass
// would pay for the cloud's texture read). The ground (GROUND): grass,
// blades of a few centimetres over broad patches of tint that change slowly
// across the world, lit and fogged as the world is. The drop: a sea of cloud
// far below, drifting, over `u_under` where the cloud is thin, in a haze of its own.
uniform vec3 u_tile;  // texture repeats a metre; drift of the texture, u and v a second
out vec2 v_uv;
out vec3 v_tint;
out float v_fog;
#ifdef GROUND
out float v_grain;  // how much the blades show: none where they would be finer than a pixel
#endif
void main() {
    vec3 world = i_pos.xyz + qrot(i_rot, a_pos * i_scale.xyz);
    v_uv = world.xz * u_tile.x + u_tile.yz * u_time;
#ifdef GROUND
    vec3 n = qrot(i_rot, a_normal);
    vec2 q = world.xz * 0.021;
    float h = 0.5 + 0.25 * (sin(q.x * 1.7 + sin(q.y * 1.3)) + sin(q.y * 2.1 + q.x * 0.7));
    v_tint = i_color.rgb * mix(vec3(0.67, 0.81, 0.56), vec3(0.92, 0.95, 0.53), h) *
             (ambient_of(n) + u_sun_color * max(dot(n, u_sun_dir), 0.0));
    v_fog = fog_of(world);
    v_grain = 0.2 * clamp(1.5 - length(world - u_eye) / 30.0, 0.0, 1.0);
#else
    vec3 d = world - u_eye;
    v_tint = vec3(0.93, 0.95, 1.0);
    v_fog = exp2(-dot(d, d) * 0.0001);
#endif
    gl_Position = u_view_proj * vec4(world, 1.0);
}
