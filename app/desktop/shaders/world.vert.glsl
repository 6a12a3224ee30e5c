// What every shader of the world shares: the mesh's and the instance's
// attributes, the light and the haze, and the helpers they all use. Each of
// the world's vertex shaders follows it in one source.
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 7) in float a_glow;
layout(location = 3) in vec4 i_pos;
layout(location = 4) in vec4 i_rot;
layout(location = 5) in vec4 i_scale;
layout(location = 6) in vec4 i_color;
layout(location = 8) in vec4 i_extra;
uniform mat4 u_view_proj;
uniform vec3 u_eye;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform float u_time;
vec3 qrot(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}
float fog_of(vec3 world) {
    vec3 d = world - u_eye;
    return exp2(-dot(d, d) * u_fog_density * u_fog_density);
}
vec3 ambient_of(vec3 n) { return mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5); }
