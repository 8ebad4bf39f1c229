// The Qt headers nearly every test program includes, compiled once for all
// of them (tests/CMakeLists.txt). Qt's own headers only, and no module-wide
// ones: a bigger header costs every test more to load than it saves.
#pragma once

#include <QTest>
#include <QSignalSpy>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUdpSocket>

#include <functional>
#include <memory>
#include <vector>
