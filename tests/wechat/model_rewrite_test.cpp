// The OCR models are rewritten at set-up for speed and so that one
// recognizer network serves every width; the rewrites must keep the function.
// Small networks with each rewritten pattern are run as they are and
// rewritten.

#include "support/temp_dir.h"
#include "utils/paths.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <cstdlib>
#include <string>

namespace nivora::wechat {
namespace {

cv::Mat run(const std::string& model, const cv::Mat& input)
{
    cv::dnn::Net net = cv::dnn::readNetFromONNX(model);
    net.setInput(input);
    return net.forward().clone();
}

int kernels_of_side(const std::string& model, int side)
{
    cv::dnn::Net net = cv::dnn::readNetFromONNX(model);
    int count = 0;
    for (const auto& name : net.getLayerNames()) {
        const auto layer = net.getLayer(net.getLayerId(name));
        if (layer->type == "Convolution" && !layer->blobs.empty() && layer->blobs[0].size[3] == side) {
            ++count;
        }
    }
    return count;
}

class ModelRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string command = "/usr/bin/python3 " NIVORA_FIXTURE_SCRIPT " " NIVORA_SCRIPTS_DIR " '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    test::TempDir dir;
    const std::string out = utils::path_text(dir.path());
};

TEST_F(ModelRewrite, KeepsTheFunction)
{
    const int shape[] = {1, 8, 12, 20};
    cv::Mat input(4, shape, CV_32F);
    cv::randu(input, -4, 4);
    const cv::Mat before = run(out + "/before.onnx", input);
    const cv::Mat after = run(out + "/after.onnx", input);
    ASSERT_EQ(before.total(), after.total());
    EXPECT_LT(cv::norm(before.reshape(1, 1), after.reshape(1, 1), cv::NORM_INF), 1e-4);
    EXPECT_GT(cv::norm(before, cv::NORM_INF), 0.1);

    EXPECT_EQ(kernels_of_side(out + "/before.onnx", 5), 2);
    EXPECT_EQ(kernels_of_side(out + "/after.onnx", 5), 0);
}

// The importer fixes a squeeze and a mean to the width it imports; rewritten,
// one network reshaped from width to width answers as a fresh import of the
// original at each width.
TEST_F(ModelRewrite, OneSequenceNetworkServesEveryWidth)
{
    cv::dnn::Net reshaped = cv::dnn::readNetFromONNX(out + "/seq_after.onnx");
    for (const int width : {36, 8, 20, 36}) {
        const int shape[] = {1, 8, 1, width};
        cv::Mat input(4, shape, CV_32F);
        cv::randu(input, -4, 4);
        const cv::Mat expected = run(out + "/seq_before_" + std::to_string(width) + ".onnx", input);
        reshaped.setInput(input);
        const cv::Mat got = reshaped.forward().clone();
        ASSERT_EQ(got.size[1], width);
        ASSERT_EQ(expected.total(), got.total());
        EXPECT_LT(cv::norm(expected.reshape(1, 1), got.reshape(1, 1), cv::NORM_INF), 1e-4) << width;
        EXPECT_GT(cv::norm(expected, cv::NORM_INF), 0.1);
    }
}

}  // namespace
}  // namespace nivora::wechat
