in vec2 v_at;
in float v_clip;
in float v_dark;
void main() {
    vec2 q = clamp((abs(v_at) - 0.55) / 0.45, 0.0, 1.0);
    float a = (1.0 - q.x * q.x) * (1.0 - q.y * q.y);
    o_color = vec4(0.0, 0.0, 0.0, v_dark * a * step(0.0, v_clip));
}
