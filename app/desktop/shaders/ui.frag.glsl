in vec4 v_color;
#ifdef TEXTURED
uniform sampler2D u_tex;
in vec2 v_uv;
#endif
out vec4 o_color;
void main() {
#ifdef TEXTURED
    o_color = v_color * texture(u_tex, v_uv);
#else
    o_color = v_color;
#endif
}
