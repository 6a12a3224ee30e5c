uniform sampler2D u_tex;
uniform vec3 u_horizon;
in vec2 v_uv;
in vec3 v_tint;
in float v_haze;
out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
    o_color = vec4(mix(u_horizon, t.rgb * v_tint, v_haze), t.a * (0.35 + 0.65 * v_haze));
}
