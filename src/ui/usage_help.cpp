#include "ui/usage_help.h"

#include "ui/text.h"

namespace nivora::ui {

QString usage_help_html(const QString& root)
{
    // A table per section: the bullet in a column of its own, so that a
    // wrapped line starts under the text, not under the bullet.
    QString html;
    for (const HelpSection& section : USAGE_HELP) {
        html += "<p style=\"margin-top:10px; margin-bottom:4px;\"><b>" + to_qstring(section.title).toHtmlEscaped() +
                "</b></p><table cellspacing=\"0\" cellpadding=\"0\">";
        for (const std::string_view line : section.lines) {
            if (line.empty()) {
                break;
            }
            html += "<tr><td width=\"14\" valign=\"top\">·</td><td style=\"padding-bottom:4px;\">" +
                    to_qstring(line).toHtmlEscaped() + "</td></tr>";
        }
        html += "</table>";
    }
    html += "<p style=\"margin-top:8px;\">程序文件夹：" + root.toHtmlEscaped() + "</p>";
    return html;
}

}  // namespace nivora::ui
