#include "ui/usage_help.h"

#include "ui/text.h"

namespace nivora::ui {

QString usage_help_html(const QString& root)
{
    QString html;
    for (const HelpSection& section : USAGE_HELP) {
        html += "<p style=\"margin-top:10px; margin-bottom:4px;\"><b>" + to_qstring(section.title).toHtmlEscaped() +
                "</b></p>";
        for (const std::string_view line : section.lines) {
            if (line.empty()) {
                break;
            }
            html += "<p style=\"margin-top:0; margin-bottom:4px;\">· " + to_qstring(line).toHtmlEscaped() + "</p>";
        }
    }
    html += "<p style=\"margin-top:6px;\">程序文件夹：" + root.toHtmlEscaped() + "</p>";
    return html;
}

}  // namespace nivora::ui
