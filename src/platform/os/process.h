#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the running process knows of itself: where its executable lies, its
// arguments and its environment. Texts are UTF-8 on every system; on Windows
// they travel as UTF-16 underneath, never through the ANSI code page, so a
// Chinese folder or argument arrives intact.
namespace nivora::platform {

// The running executable's full path, links resolved.
std::filesystem::path executable_path();

// The program's arguments after the program name.
std::vector<std::string> program_arguments(int argc, char** argv);

// Whether `name` is among the arguments.
bool has_argument(const std::vector<std::string>& args, std::string_view name);
// The argument after `name`, when there is one.
std::optional<std::string> argument_value(const std::vector<std::string>& args, std::string_view name);

// An environment variable, or nothing when it is not set.
std::optional<std::string> environment_variable(std::string_view name);
void set_environment_variable(std::string_view name, std::string_view value);
void unset_environment_variable(std::string_view name);

// Console output shows UTF-8 as the characters it means.
void use_utf8_console();

// A program built for the window subsystem has no console of its own: when
// started from one, its output goes there. Output already redirected to a
// file or a pipe stays where it goes. Nothing to do elsewhere.
void attach_parent_console();

// Ctrl+C (and Ctrl+Break, or SIGINT/SIGTERM) no longer ends the process: it
// is noted, for the program to stop at a point of its choosing.
void catch_interrupt();
bool interrupt_requested();

// Whether a window can be shown at all: always on Windows; elsewhere when a
// display (or Qt's platform) is named in the environment.
bool display_available();

}  // namespace nivora::platform
