// The sky and the mountains round its horizon, one program for both, at
// the far plane and coloured per vertex. The sky (`u_mode` 0) is a sphere of
// directions round the eye, from the zenith's blue to the haze at the
// horizon and, below it, to `u_ground`, brighter towards the sun. The
// mountains (`u_mode` 1) are directions too, a little in front of the sky,
// a little lighter on the side away from the sun.
layout(location = 0) in vec3 a_dir;
layout(location = 2) in vec4 a_color;
uniform mat4 u_rot_proj;
uniform int u_mode;
uniform vec3 u_sun;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_color;
out vec3 v_color;
void main() {
    float depth = 0.99999;
    if (u_mode == 1) {
        float light = 0.86 + 0.18 * max(dot(normalize(vec3(a_dir.x, 0.0, a_dir.z)), -u_sun), 0.0);
        v_color = a_color.rgb * light;
        depth = 0.999985;
    } else {
        vec3 d = normalize(a_dir);
        vec3 c = d.y > 0.0 ? mix(u_horizon, u_zenith, pow(d.y, 0.6))
                           : mix(u_horizon, u_ground, pow(min(-d.y * 5.0, 1.0), 0.6));
        float s = max(dot(d, u_sun), 0.0);
        v_color = c + u_sun_color * (pow(s, 8.0) * 0.22);
    }
    vec4 p = u_rot_proj * vec4(a_dir, 0.0);
    gl_Position = vec4(p.xy, p.w * depth, p.w);
}
