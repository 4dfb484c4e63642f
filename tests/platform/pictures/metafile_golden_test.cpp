// Whole pictures converted to BMP as `artvane --convert` converts them, checked against the
// SHA-256 of the files the player wrote before its device context was shared with the EMF
// player (made with `artvane --convert FILE; sha256sum FILE.bmp`). A change to a digest is a
// change to a picture: look at both BMPs before replacing one.
#include "platform/pictures/bitmap.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/metafile.h"
#include "tests/support/test_data.h"

#include <QCryptographicHash>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// The file is read in binary so that its bytes arrive unchanged. One that cannot be opened gives
// an empty vector rather than an error, which is why the golden test checks that the path exists
// first.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The picture is drawn at its own size, which is known only after loading, so the bitmap is sized
// between LoadFromData and Draw. The digest covers the encoded BMP, so a changed header or padding
// byte alters it as much as a changed pixel.
std::string ConvertedDigest(const std::filesystem::path& path)
{
    const auto data = ReadAll(path);
    TMetafile mf;
    mf.LoadFromData(data, path.filename().string());
    TBitmap bitmap;
    bitmap.SetWidth(mf.Width());
    bitmap.SetHeight(mf.Height());
    mf.Draw(bitmap.Canvas(), Rect(0, 0, mf.Width(), mf.Height()));
    // The drawing is finished by releasing the canvas before the image is taken for encoding.
    bitmap.ReleaseCanvas();
    const auto bmp = EncodeBmp24(bitmap.Image());
    // toHex() writes lower-case digits, so the digests in the table must be lower case to compare
    // equal.
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())),
        QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

struct Golden {
    const char* file; // below tests/data, or examples/ when it starts so
    const char* sha256;
};

// The size of the array follows from its rows, so a new picture needs just a row here; the test
// walks whatever the table holds.
constexpr Golden kGolden[] = {
    { "wmf/2doorvan.wmf", "7e14c454c72fe92a7eda326c7bfc1fbd0dbe9741b274a5367a8626495606bcb9" },
    { "wmf/Eg.wmf", "d5c295de18d6afcd9833c229b24fa00e9be0adf0082eb97464727337a993ab95" },
    { "wmf/anim0002.wmf", "a79e1fa145807d52bc8e910aafe3fe93a3b6c1b3240e0297c121527e68760ad1" },
    { "wmf/ant.wmf", "790494132be2e4f2899d4fe0c593e98dab1493059b23871a6749ed10413ad6b7" },
    { "wmf/arrow01.wmf", "636eec870587cd128b73f2cf177431aad6bb9a42897f1cc28f8741110fd07638" },
    { "wmf/cell.wmf", "daad5a262f9f8558037119c0e2442576c35ea7a76bdad89dfa9f058ab0e8e8a0" },
    { "wmf/fjftest.wmf", "8ac40e84dbb6f424fa194b0d7d1ce190beb0e9b9b6480eac8d58349479ceb6c8" },
    { "wmf/formula1.wmf", "1c225742bdcf42a96f36f4bb52a244235ce6bfd4eba378929c276debd66fcddd" },
    { "wmf/formula2.wmf", "1627466381e1dd131c915cb07adc63df73a69a6bcd70ef20df9db15a8e999a69" },
    { "wmf/formula3.wmf", "0f41198d89a5a73749db2891d804cafc4db5ad80409048ab4db37ca412c7a3cf" },
    { "wmf/formula4.wmf", "cf94914f95d87550a17af05f5d05af9354910b2ae70bcd7b4e939d9f82dd2cd7" },
    { "wmf/fulltest.wmf", "44b14024fc9997001a68b3c5de726f85f15fa4203355fc8589d5704ff2073cb8" },
    { "wmf/libgdiplus_test.wmf",
        "ea95fd5103e586d7cc24526fa9e02bbd0393fa61d12a28caaf0d057289f6e100" },
    { "wmf/p0000001.wmf", "9fd758d694e7e5656fc3b9c12c6b9ee59f4a1c8143055d75b7066abb37fd38e1" },
    { "wmf/p0000016.wmf", "15f901ed29cbf54f46c660808edb696e7accd159e34a0bbe20dff6e5fc71faa0" },
    { "wmf/poi_60677.wmf", "46a91a1d3b38a8be626e0321f7271acba6a7b41a7444222c20e0f14c0eea31fd" },
    { "wmf/poi_64716_image1.wmf",
        "d96da945ddca76a4f91b5d240ef7be005e27cfcd483f079b4f77a9f0192ee6b4" },
    { "wmf/poi_64716_image2.wmf",
        "59cb8b1d271eb9a22d44c6a0d806db92bd7eac67c228c6df8696c77ee5a22db5" },
    { "wmf/poi_64716_image3.wmf",
        "7ac09aca8ca1a72ea1d93aaf3238b73f6ccda25dcf0ff3dbe9f9eb8940f96d7d" },
    { "wmf/poi_empty-polygon-close.wmf",
        "45de1e5aabca35bd080d1a03413e3829326357ff0f8d66c75369c74ec1b6947c" },
    { "wmf/poi_santa.wmf", "b398cac99c96f182cfe1cd73217136b9be5136f70682650cd8847f82960c77f7" },
    { "wmf/poi_testException2.doc-2.wmf",
        "6c7879aa66fa6cef496f9bf03d290687b18857dd703415ec200e9a2c9f43b6f6" },
    { "wmf/sample.wmf", "cee34472d67ed28a5b651ca042c0bd8e17b1bb8968a8f3cf75aae4731b985b85" },
    { "wmf/sample2.wmf", "c2f67ce0e2d0f2f0045c0de597b7bc547ca07274888d10fbbf33ce0faef442a1" },
    { "wmf/text.wmf", "169a9f5a66590a42a5fdf51b79b1deb983bd02e2d07b740bf74f1d6791925a8f" },
    { "examples/house.wmf", "6e2596881a03b10484cbc09bfedc8752c3f58cc814efc9359ab6ebebd08ed103" },
    { "examples/shapes.wmf", "e1849fbc1fe5def306af6158bfedb2fc777aa1dde8c130f66602f06b94fcf9e0" },
    { "examples/sunset.wmf", "410d2f30b569f97bf404d1a8cefd413201157999adf5eebe6f2f61e74e7e71de" },
    { "examples/wave.wmf", "081cd47de42872b27bcf004df3aa5bee9898106a26700c48b7390401589c299d" },
};

// The prefix is replaced, not kept: examples/house.wmf becomes examples/clipart/house.wmf two
// levels above the test data. Other names are resolved below the test data as they stand.
std::filesystem::path GoldenPath(const std::string& file)
{
    const std::string examples = "examples/";
    if (file.starts_with(examples))
        return TestDataDir() / ".." / ".." / "examples" / "clipart" / file.substr(examples.size());
    return TestDataPath(file);
}

} // namespace

// A missing file ends the test at once, since there would be nothing to convert. A wrong digest is
// recorded and the loop goes on, so one run lists all the pictures that changed, with their names
// from the trace.
TEST(MetafileGolden, EveryPictureConvertsToTheSameBitmap)
{
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.file);
        const auto path = GoldenPath(g.file);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(ConvertedDigest(path), g.sha256);
    }
}

// The refusal has to come from LoadFromData, before anything is drawn: the bytes are read outside
// the checked expression, and EInvalidGraphic is the one type that passes.
TEST(MetafileGolden, ACutShortFileIsRefused)
{
    const auto data = ReadAll(TestDataPath("wmf/poi_61338.wmf"));
    TMetafile mf;
    EXPECT_THROW(mf.LoadFromData(data, "poi_61338.wmf"), EInvalidGraphic);
}
