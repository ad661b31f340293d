#pragma once

#include "data/config.h"
#include "data/contact_registry.h"

#include <QFrame>

#include <functional>
#include <future>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// "团队查重": the team database's address, the member name and a
// "测试连接" button. The address is shown with its password masked, so that
// neither the window nor a screenshot of it carries the password; an address
// left as shown keeps the stored one.
namespace nivora::ui {

inline constexpr const char* TEAM_HINT = "留空 = 单机使用。同一个团队填同一个地址，成员名每台电脑不同。";

class TeamCard : public QFrame {
public:
    using Tester = std::function<data::ConnectionCheck(const data::Settings&)>;
    explicit TeamCard(std::function<void()> on_change = {}, Tester tester = data::check_team_connection,
                      QWidget* parent = nullptr);
    ~TeamCard() override;

    void set_values(const data::Settings& settings);
    // The address (the stored one when the shown mask was left alone) and the member.
    void read_into(data::Settings& settings) const;
    // Checks the connection off the UI thread; the result line says how it went.
    void test_connection();

    QLineEdit* address() const { return address_; }
    QLineEdit* member() const { return member_; }
    QPushButton* test_button() const { return test_; }
    QLabel* result() const { return result_; }
    // True while a check is under way.
    bool testing() const { return pending_.valid(); }

private:
    void show_result(const data::ConnectionCheck& check);
    void poll_test();

    std::function<void()> on_change_;
    Tester tester_;
    std::string stored_address_;
    QLineEdit* address_ = nullptr;
    QLineEdit* member_ = nullptr;
    QPushButton* test_ = nullptr;
    QLabel* result_ = nullptr;
    QTimer* poll_ = nullptr;
    std::future<data::ConnectionCheck> pending_;
};

}  // namespace nivora::ui
