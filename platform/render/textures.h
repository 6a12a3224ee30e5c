#pragma once

#include <cstdint>

#include "platform/engine/assets.h"
#include "platform/render/mesh_builder.h"

namespace bl {

/// The pictures a front end paints the world with, made by code when it
/// starts (nothing is loaded from disk): 8-bit RGBA, power-of-two sizes, and
/// each repeats seamlessly where it is meant to tile.
namespace textures {

/// Clouds, 256 x 256: white to grey in colour, how much cloud in alpha. Repeats.
ImageData clouds();
/// What hangs in the sky, 256 x 256: four single clouds, each 128 x 64 in
/// the top half (white on top to grey underneath, how much cloud in alpha,
/// none at the edge of its cell), and under them on the left, in 128 x 128,
/// the sun's disc in its glow.
ImageData sky_sprites();
/// A finish banner, 256 x 64: chequered bands above and below FINISH.
ImageData banner();

/// The picture at half its width and height (each at least 1), each pixel
/// the mean of the two by two it covers: the next smaller level of a texture.
ImageData half_size(const ImageData& img);

/// A smooth noise in 0..1 that repeats every `period` units in x and y
/// (period a power of two), summed over `octaves` halving scales.
float tiling_noise(float x, float y, int period, int octaves, std::uint32_t seed);

}  // namespace textures

/// Distant scenery round the horizon, as directions from the eye (to draw at
/// infinity, like the sky): a far range of snow-capped mountains and nearer
/// hills in front of it, coloured per vertex and hazier at their feet so that
/// they melt into a sky whose horizon is `haze` (0..255 RGB).
MeshData horizon_mesh(PartColor haze);

}  // namespace bl
