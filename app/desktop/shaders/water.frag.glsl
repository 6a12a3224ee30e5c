in vec3 v_phase;
in vec4 v_color;
void main() {
    float w = 0.5 + 0.3 * sin(v_phase.x) * sin(v_phase.y) + 0.2 * sin(v_phase.z);
    vec3 c = v_color.rgb * (0.8 + 0.45 * w) + vec3(max(w - 0.82, 0.0) * 2.2);
    o_color = vec4(c, v_color.a);
}
