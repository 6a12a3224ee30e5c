in vec2 v_at;
in vec4 v_color;
out vec4 o_color;
void main() {
    float a = clamp(1.0 - dot(v_at, v_at), 0.0, 1.0);
    o_color = vec4(v_color.rgb, v_color.a * a);
}
