#pragma once
// What the metafile harnesses share: a Qt application on the offscreen platform, fontconfig's
// cache kept out of the leak report, and a picture read from the input and played onto a
// small image. Included once by each harness (each is a program of its own).
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"

#include <QGuiApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

// Fontconfig keeps every font pattern it was asked for (fuzzed face names) for the life of
// the process; that cache is not our leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

// Reads the bytes as a Picture (TMetafile, TEnhMetafile) and plays what it accepts.
template <class Picture>
int PlayFuzzedPicture(std::span<const std::uint8_t> bytes, const char* name)
{
    Picture picture;
    try {
        picture.LoadFromData(bytes, name);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    picture.Draw(canvas, Rect(0, 0, 64, 64));
    return 0;
}
