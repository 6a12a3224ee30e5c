// What the world's fragment shaders share; each follows it in one source.
uniform vec3 u_sun_color;
uniform vec3 u_fog_color;
uniform float u_time;
out vec4 o_color;
