// nivora-hosttext-run.exe: the command-line batch of Nivora.exe (the same
// code: engine, settings, tables, folder lock, Win32 backend) with one thing
// swapped for a test: the screen is read by asking Weixin.exe which texts it
// drew, instead of by the OCR engine. For proving the Windows path under Wine
// where the build has no OCR engine. Never shipped.
//
//   nivora-hosttext-run.exe --text-service DIR     (run in the root folder)
#include "app/batch_command.h"
#include "data/root_lock.h"
#include "host_text.h"
#include "platform/desktop.h"
#include "platform/os/process.h"
#include "utils/paths.h"
#include "wechat/window.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace nivora;

class HostTextReader final : public wechat::OcrEngine {
public:
    explicit HostTextReader(fs::path dir) : dir_(std::move(dir)) {}

    std::vector<wechat::OcrItem> read(const platform::Image& image) override
    {
        std::lock_guard lock(mutex_);
        const fs::path response = dir_ / host_text::RESPONSE;
        std::error_code ec;
        fs::remove(response, ec);
        host_text::write_file(dir_ / host_text::REQUEST, host_text::encode_image(image));
        for (int i = 0; i < 4000; ++i) {
            if (fs::exists(response, ec)) {
                const std::string text = host_text::read_file(response);
                fs::remove(response, ec);
                return host_text::decode_items(text);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        throw std::runtime_error("Weixin.exe did not answer a text request");
    }

private:
    fs::path dir_;
    std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv)
{
    platform::use_utf8_console();
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    const auto dir = platform::argument_value(args, "--text-service");
    if (!dir) {
        std::cerr << "usage: nivora-hosttext-run.exe --text-service DIR\n";
        return 2;
    }
    auto desktop = platform::make_native_desktop();
    wechat::enable_dpi_awareness(*desktop);
    platform::LockHolder holder;
    const auto lock = data::lock_root_folder(holder);
    if (!lock) {
        std::cout << data::folder_busy_text(holder) << std::endl;
        return app::RUN_FOLDER_BUSY;
    }
    HostTextReader reader(utils::to_path(*dir));
    return app::run_batch_command(*desktop, reader, std::cout);
}
