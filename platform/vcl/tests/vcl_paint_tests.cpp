// A paint request posted to a control from any thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/vcl/tests/FormTest.h"
#include "platform/vcl/Vcl.h"

namespace {

class PaintRequests : public FormTest {
 protected:
  PaintRequests() : FormTest(10, 10, 200, 100) {}
};

TEST_F(PaintRequests, RequestsFromAThreadPaintTheControlOnce) {
  int paints = 0;
  form->OnPaint = [&](TObject*) { ++paints; };
  form->Show();
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return paints > 0; }, 5000));
  // Showing the form can leave more paints queued, so the queue is emptied before the count is
  // taken.
  Application->ProcessMessages();
  const int shown = paints;
  // The join puts all three requests in the queue before any is processed, so they can merge into
  // one paint.
  std::thread([this] {
    for (int i = 0; i < 3; ++i) PostMessage(form->Handle(), WM_PAINT, 0, 0);
  }).join();
  ASSERT_TRUE(Application->ProcessMessagesUntil([&] { return paints > shown; }, 5000));
  // The condition is never true, so messages run for the full 100 ms and a surplus paint would be
  // counted.
  Application->ProcessMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(paints, shown + 1);
}

}  // namespace
