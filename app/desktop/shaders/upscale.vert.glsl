// LOW's world, drawn small, to the window: each pixel the nearest of the
// small picture's. A rectangle lined up with the window, read straight from
// an unfiltered texture of the window's own byte order, is the cheapest way a
// software rasteriser has to stretch a picture (a blit that filters costs it
// as much as drawing the world again, and a fetch by pixel a third more than this).
out vec2 v_uv;
void main() {
    vec2 p = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
    v_uv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
