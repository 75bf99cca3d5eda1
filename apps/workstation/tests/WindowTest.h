// The workstation's window tests: the started application of every form
// test, and pictures of forms for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "platform/vcl/Forms.h"
#include "tests/support/ApplicationTest.h"

namespace vandrel::test {

class WindowTest : public qortest::ApplicationTest {
 protected:
  // Saves a picture of a shown form and checks that it was written whole.
  static void Picture(TForm* form, const std::string& name) {
    Application->ProcessMessages();
    ASSERT_TRUE(form->SaveToPng(name));
    const QImage image(QString::fromStdString(name));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), form->Width());
  }
};

}  // namespace vandrel::test
