// The UI's triangles: a colour at each vertex and, with TEXTURED, a picture
// read under it (the font atlas, a feed's image).
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_proj;
out vec4 v_color;
#ifdef TEXTURED
out vec2 v_uv;
#endif
void main() {
    v_color = a_color;
#ifdef TEXTURED
    v_uv = a_uv;
#endif
    gl_Position = u_proj * vec4(a_pos, 0.0, 1.0);
}
