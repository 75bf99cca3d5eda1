// A form of the test's own, with the given bounds, on an initialised
// application; Add<T>() puts a control on it.
#pragma once

#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

class FormTest : public ::testing::Test {
 protected:
  FormTest(int left, int top, int width, int height) : left_(left), top_(top), width_(width), height_(height) {}

  void SetUp() override {
    Application->Initialize();
    TDialogService::Instance().Reset();
    form = new TForm(nullptr);
    form->SetBounds(left_, top_, width_, height_);
  }
  void TearDown() override {
    delete form;
    TDialogService::Instance().Reset();
    Application->ProcessMessages();
  }
  template <class T>
  T* Add(TWinControl* parent = nullptr) {
    T* c = new T(form);
    c->SetParent(parent ? parent : form);
    return c;
  }

  TForm* form = nullptr;

 private:
  int left_, top_, width_, height_;
};
