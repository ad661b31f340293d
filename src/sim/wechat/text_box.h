#pragma once

#include "sim/wechat/elements.h"

#include <string>
#include <vector>

// Editing a text box as the client does: the caret always sits at the end,
// Ctrl+A selects everything, and what is typed or pasted replaces a selection.
namespace nivora::sim::wechat {

// What a key did to a box.
enum class KeyEffect { NONE, EDITED, PASTE, ENTER };

// Types one character; control characters are ignored. Returns whether the text changed.
bool type_char(TextBox& box, char32_t c);
// Applies an editing key. Ctrl+V and Enter are left to the caller.
KeyEffect press_key(TextBox& box, Key k);
// Puts pasted text at the end, or in place of a selection.
void insert_text(TextBox& box, const std::string& text);

std::string drop_last(const std::string& s);
bool contains(const std::vector<std::string>& v, const std::string& s);
// The name the scenario's faults give the box ("search", "verify", ...).
const char* field_name(BoxId b);
const char* key_name(Key k);

}  // namespace nivora::sim::wechat
