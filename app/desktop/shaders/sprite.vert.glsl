// What hangs in the sky, one sprite each facing the eye at its direction
// (its azimuth drifting with time), a picture from the atlas: the sun's disc
// and the clouds, lit a little more on the sun's side and hazier low down.
layout(location = 0) in vec4 i_at;    // azimuth, elevation (radians), half width, half height (tangents)
layout(location = 1) in vec4 i_look;  // its corner in the atlas (u, v), brightness, drift (radians a second)
layout(location = 2) in vec4 i_cell;  // its size in the atlas (u, v), how much the sun lights it
uniform mat4 u_rot_proj;
uniform vec3 u_sun;
uniform float u_time;
out vec2 v_uv;
out vec3 v_tint;
out float v_haze;
void main() {
    vec2 c = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    float az = i_at.x + u_time * i_look.w;
    vec3 d = vec3(cos(i_at.y) * cos(az), sin(i_at.y), cos(i_at.y) * sin(az));
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), d));
    vec3 up = cross(d, right);
    vec3 dir = d + right * (c.x * i_at.z) + up * (c.y * i_at.w);
    v_uv = i_look.xy + vec2(c.x * 0.5 + 0.5, 0.5 - c.y * 0.5) * i_cell.xy;
    float lit = 1.0 + i_cell.z * (max(dot(d, u_sun), 0.0) - 0.5);
    v_tint = vec3(i_look.z * lit);
    v_haze = clamp(normalize(dir).y * 5.0, 0.0, 1.0);
    vec4 p = u_rot_proj * vec4(dir, 0.0);
    gl_Position = vec4(p.xy, p.w * 0.99999, p.w);
}
