/*
 * Checks that DecodeJpeg refuses data whose header claims more pixels than kJpegMaxPixels,
 * reporting TooLarge through its optional result pointer, and reports Broken for bytes that are
 * not a whole JPEG. It also checks that a requested size makes it decode at a reduced scale that
 * still covers that size. The picture stays whole rather than cropped. Picture builds the encoded
 * test images that the scaling table decodes.
 */
#include "datalayer/jpegimage.h"
#include "tests/support/forgedjpeg.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The red left half over the green fill lets a test tell a scaled decode, with both colours still
// at the quarter points, from a cut one.
QByteArray Picture(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(40, 160, 90));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(200, 40, 40));
    // Ending the painter releases the image before it is handed to EncodeJpeg.
    painter.end();
    return EncodeJpeg(image);
}

TEST(Jpeg, AForgedHeaderClaimingTwentyThousandSquaredIsRefusedUnread)
{
    const QByteArray forged = ForgedJpeg(QSize(20000, 20000));
    ASSERT_FALSE(forged.isEmpty());
    // Under 2048 bytes for a header claiming 20000 × 20000, that is 400 million pixels, so the
    // refusal has to come from the claimed size and not from the amount of data.
    ASSERT_LT(forged.size(), 2048);
    // The same refusal with no target size and with both target sizes the scaling table uses, so
    // asking for a reduced decode does not pass the limit.
    for (const QSize fit : {QSize(), QSize(253, 100), QSize(297, 121)}) {
        JpegResult result = JpegResult::Decoded;
        EXPECT_TRUE(DecodeJpeg(forged, fit, &result).isNull());
        EXPECT_EQ(result, JpegResult::TooLarge);
    }
    // The same file claiming its true size decodes.
    JpegResult result = JpegResult::TooLarge;
    EXPECT_EQ(DecodeJpeg(ForgedJpeg(QSize(16, 16)), QSize(), &result).size(), QSize(16, 16));
    EXPECT_EQ(result, JpegResult::Decoded);
}

TEST(Jpeg, TheLimitIsOnThePixelCountTheHeaderClaims)
{
    // Narrow but long is as large as square.
    JpegResult result = JpegResult::Decoded;
    // 1000 × (kJpegMaxPixels / 1000 + 1) pixels is above kJpegMaxPixels whatever its value, since
    // integer division rounds down, though the width is small.
    DecodeJpeg(ForgedJpeg(QSize(1000, kJpegMaxPixels / 1000 + 1)), QSize(), &result);
    EXPECT_EQ(result, JpegResult::TooLarge);
    // 65000 × 400 claims 26 million pixels, which this expects to be over the limit although the
    // height is small.
    DecodeJpeg(ForgedJpeg(QSize(65000, 400)), QSize(), &result);
    EXPECT_EQ(result, JpegResult::TooLarge);
}

// picture is the encoded size, atLeast the size passed to DecodeJpeg (empty for none), and decoded
// the size expected back.
struct ScaleCase {
    QSize picture;
    QSize atLeast;
    QSize decoded;
};

class JpegScaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScaling, DecodesNoLargerThanNeededToCoverTheShownSize)
{
    const ScaleCase c = GetParam();
    const QImage image = DecodeJpeg(Picture(c.picture), c.atLeast);
    EXPECT_EQ(image.size(), c.decoded);
    // Scaled, not cut: the left half is still red, the right half green.
    EXPECT_GT(image.pixelColor(image.width() / 4, image.height() / 2).red(), 150);
    EXPECT_GT(image.pixelColor(image.width() * 3 / 4, image.height() / 2).green(), 120);
}

// For 1600×800 asked for 253×100, one eighth (200×100) is too narrow, so two eighths give 400×200.
// For 800×4000 asked for 253×100, two eighths would be 200 wide, so three eighths give 300×1500.
INSTANTIATE_TEST_SUITE_P(Table, JpegScaling,
                         ::testing::Values(ScaleCase{{1600, 800}, {200, 100}, {200, 100}},  // an eighth
                                           ScaleCase{{1600, 800}, {253, 100}, {400, 200}},  // two eighths
                                           ScaleCase{{800, 400}, {297, 121}, {300, 150}},   // three eighths
                                           ScaleCase{{800, 400}, {}, {800, 400}},           // no size: whole
                                           ScaleCase{{120, 60}, {297, 121}, {120, 60}},     // smaller: whole
                                           ScaleCase{{800, 4000}, {253, 100}, {300, 1500}}), // the width decides
                         [](const ::testing::TestParamInfo<ScaleCase> &info) {
                             const ScaleCase &c = info.param;
                             // Gives names such as 1600x800To400x200, which differ for every row
                             // of the table, as each instance's name must.
                             return std::to_string(c.picture.width()) + "x" + std::to_string(c.picture.height()) +
                                    "To" + std::to_string(c.decoded.width()) + "x" + std::to_string(c.decoded.height());
                         });

TEST(Jpeg, BrokenBytesAreBrokenNotTooLarge)
{
    JpegResult result = JpegResult::Decoded;
    EXPECT_TRUE(DecodeJpeg(QByteArray("this is no JPEG picture"), QSize(), &result).isNull());
    EXPECT_EQ(result, JpegResult::Broken);
    QByteArray cut = Picture(QSize(64, 64));
    // Forty bytes of a real 64×64 JPEG: a valid start with the rest cut off must read as Broken,
    // not TooLarge.
    cut.truncate(40);
    EXPECT_TRUE(DecodeJpeg(cut, QSize(), &result).isNull());
    EXPECT_EQ(result, JpegResult::Broken);
}

} // namespace
