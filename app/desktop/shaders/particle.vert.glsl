// Particles: camera-facing squares, round and soft.
layout(location = 0) in vec4 i_pos_size;
layout(location = 1) in vec4 i_color;
uniform mat4 u_view_proj;
uniform vec3 u_cam_right;
uniform vec3 u_cam_up;
out vec2 v_at;
out vec4 v_color;
void main() {
    vec2 c = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    v_at = c;
    v_color = i_color;
    vec3 world = i_pos_size.xyz + (c.x * u_cam_right + c.y * u_cam_up) * (0.5 * i_pos_size.w);
    gl_Position = u_view_proj * vec4(world, 1.0);
}
