/*
 * Ties six buttons to the stacked pages: a button's position in the array is its group id, and
 * that id, arriving as the clicked index, picks both the highlighted button and the page.
 */
#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "vanto7356_workdata.h"

#include <QButtonGroup>

std::array<QPushButton *, 6> Vanto_Widget::navigation_buttons() const
{
    return {ui->btn_status, ui->btn_scaling, ui->btn_overlay, ui->btn_audio_meter, ui->btn_staus_display,
            ui->btn_func};
}

void Vanto_Widget::setup_navigation()
{
    btnGrp = new QButtonGroup(this);
    const auto buttons = navigation_buttons();
    for (int id = 0; id < int(buttons.size()); ++id)
        btnGrp->addButton(buttons[size_t(id)], id);
    connect(btnGrp, &QButtonGroup::idClicked, this, &Vanto_Widget::btnGrp_clicked);
    // No click has happened yet, so this call selects the first page, and it asks the device at
    // once.
    btnGrp_clicked(0);
}

void Vanto_Widget::btnGrp_clicked(uint8_t idx)
{
    const auto buttons = navigation_buttons();
    for (QPushButton *button : buttons)
        button->setStyleSheet(normal_button_style);
    if (idx < buttons.size()) {
        buttons[idx]->setStyleSheet(active_button_style);
        // The status page always shows fresh values.
        if (idx == 0)
            ask_device();
    }
    ui->stackedWidget->setCurrentIndex(idx);
}
