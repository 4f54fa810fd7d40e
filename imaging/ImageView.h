// Pictures as the band reader and the drawing see them: 8-bit grey pixels,
// row after row, 0 black and 255 white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cmc7 {

// A view of pixels someone else owns.  `stride` is the distance in bytes
// from the start of one row to the start of the next (at least `width`).
struct ImageView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    ImageView() = default;
    ImageView(const std::uint8_t* pixels, int w, int h, std::ptrdiff_t rowStride = 0) noexcept
        : data(pixels), width(w), height(h), stride(rowStride != 0 ? rowStride : w) {}

    bool empty() const noexcept { return data == nullptr || width <= 0 || height <= 0; }
    const std::uint8_t* row(int y) const noexcept { return data + static_cast<std::ptrdiff_t>(y) * stride; }
    std::uint8_t operator()(int x, int y) const noexcept { return row(y)[x]; }
};

// A grey picture that owns its pixels (stride == width).
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    GrayImage() = default;
    GrayImage(int w, int h, std::uint8_t fill = 255)
        : width(w), height(h),
          pixels(static_cast<std::size_t>(w > 0 ? w : 0) * static_cast<std::size_t>(h > 0 ? h : 0), fill) {}

    ImageView view() const noexcept { return {pixels.data(), width, height, width}; }
    std::uint8_t* row(int y) noexcept { return pixels.data() + static_cast<std::ptrdiff_t>(y) * width; }
    std::uint8_t& operator()(int x, int y) noexcept { return row(y)[x]; }
    std::uint8_t operator()(int x, int y) const noexcept { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

} // namespace cmc7
