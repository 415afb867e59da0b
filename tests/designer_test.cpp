// The layout loader: objects created by class name on a window, named by the name rule,
// bound to fields and handlers, references resolved, and each failure with its text.
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "ComponentStream.h"
#include "Controls.h"
#include "Designer.h"
#include "ExtCtrls.h"
#include "LayoutError.h"
#include "LayoutText.h"
#include "Properties.h"
#include "StdCtrls.h"
#include "designer_test_form.h"

using namespace qelvane;
using namespace qelvane::toolkit;

namespace {

// Turns layout text into the binary component sequence, so each test can write its layout as
// readable text.
QByteArray Stream(const QString& text) { return WriteComponentSequence(ParseLayoutText(text)); }

// The loader's test form is kept on the heap, and the names that the bind callback reports are
// kept in the order it reports them.
struct Loaded {
  std::unique_ptr<TTestForm> form = std::make_unique<TTestForm>();
  QStringList bound;
  void Read(const QString& text) {
    TDesigner designer(*form, [this](const QString& name, TComponent*) { bound << name; });
    designer.ReadLayout(Stream(text));
    // ReadFile must be false again once ReadLayout has returned.
    EXPECT_FALSE(designer.ReadFile);
  }
};

TEST(DesignerTest, BuildsNamedControlsBindsHandlersAndResolvesReferences) {
  Loaded l;
  // The placeholder label has the form as both its owner and its parent, like a control the layout
  // replaces.
  auto* placeholder = new TLabel(l.form.get(), l.form.get());
  placeholder->SetName("Old");
  auto* timer = new TTimer(l.form.get());
  timer->SetName("Timer1");
  l.Read(R"(
object Panel1: TPanel
  Left = 5
  Top = 6
  object Edit1: TEdit
    Text = '12'
  end
  object UpDown1: TUpDown
    Associate = Edit1
    Max = 50
    Position = 12
  end
  object Button1: TButton
    Caption = '开始'
    OnClick = Button1Click
  end
end
)");
  // Loading removes the visual controls the form already owned, while the timer, which has no
  // widget, survives.
  EXPECT_EQ(l.form->FindComponent("Old"), nullptr);  // placeholders go
  EXPECT_EQ(l.form->FindComponent("Timer1"), timer);  // non-visual components stay
  // Names are bound depth first in stream order: the panel, then its children.
  EXPECT_EQ(l.bound, (QStringList{"Panel1", "Edit1", "UpDown1", "Button1"}));
  auto* panel = dynamic_cast<TControl*>(l.form->FindComponent("Panel1"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->Widget()->parentWidget(), l.form.get());
  EXPECT_EQ(panel->Widget()->pos(), QPoint(5, 6));
  auto* button = dynamic_cast<TControl*>(l.form->FindComponent("Button1"));
  ASSERT_TRUE(button);
  // The widget's parent follows the nesting in the layout, but the owner is always the form, so
  // FindComponent reaches nested controls.
  EXPECT_EQ(button->Widget()->parentWidget(), panel->Widget());
  EXPECT_EQ(button->Owner(), l.form.get());
  EXPECT_EQ(GetProperty(button, "Caption").toString(), "开始");
  // The click reaches TTestForm::Button1Click because OnClick was bound by the name of that
  // invokable method.
  QTest::mouseClick(button->Widget(), Qt::LeftButton);
  EXPECT_EQ(l.form->clicks, 1);
  // Associate names Edit1, and the reference resolves to that component's underlying QObject.
  EXPECT_EQ(GetProperty(l.form->FindComponent("UpDown1"), "Associate").value<QObject*>(),
            l.form->FindComponent("Edit1")->Object());
  EXPECT_EQ(GetProperty(l.form->FindComponent("UpDown1"), "Position").toInt(), 12);
}

TEST(DesignerTest, NameAlreadyBorneTakesTheFirstFreeNumber) {
  Loaded l;
  // A control outside the form's own list still counts: it is in the control tree.
  auto* inner = new TEdit(nullptr, l.form.get());
  inner->SetName("Edit12");
  auto* other = new TEdit(nullptr, l.form.get());
  other->SetName("Edit1");
  // Edit12 is already taken, so the loader falls back to the class name without its T plus the
  // lowest free number: Edit1 is taken too, so the result is Edit2.
  l.Read("object Edit12: TEdit\nend\n");
  EXPECT_EQ(l.bound, QStringList{"Edit2"});
  // These edits have no owner, so the test deletes them itself.
  delete inner;
  delete other;
}

TEST(DesignerTest, EmptySequenceLeavesOnlyNonVisualComponents) {
  Loaded l;
  new TLabel(l.form.get(), l.form.get());
  auto* timer = new TTimer(l.form.get());
  TDesigner designer(*l.form, nullptr);
  // A single zero byte is a sequence with no objects, which still clears the form's visual
  // controls.
  designer.ReadLayout(QByteArray(1, '\0'));
  ASSERT_EQ(l.form->ComponentCount(), 1);
  EXPECT_EQ(l.form->Components(0), timer);
}

// The name only labels the instantiated test, and the text is the exact message LayoutError must
// carry.
struct ErrorCase {
  const char* name;
  const char* layout;
  const char* text;
};

class DesignerErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DesignerErrorTest, FailsWithTheToolkitsText) {
  Loaded l;
  try {
    l.Read(GetParam().layout);
    // This line is reached only when reading throws nothing, which makes a layout that is accepted
    // a failure.
    FAIL() << "no error";
  } catch (const LayoutError& e) {
    EXPECT_EQ(e.text(), QString::fromUtf8(GetParam().text));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, DesignerErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownClass", "object X1: TNoSuchClass\nend\n", "Class TNoSuchClass not found"},
        ErrorCase{"UnknownProperty", "object Label1: TLabel\n  Colour = clRed\nend\n",
                  "Error reading Label1.Colour: Property Colour does not exist"},
        ErrorCase{"UnknownHandler", "object Button1: TButton\n  OnClick = NoSuchHandler\nend\n",
                  "Error reading Button1.OnClick: Invalid property value"},
        ErrorCase{"EventOfAnotherClass", "object Button1: TButton\n  OnTimer = Button1Click\nend\n",
                  "Error reading Button1.OnTimer: Property OnTimer does not exist"},
        ErrorCase{"TextForANumber", "object Label1: TLabel\n  Left = 'left'\nend\n",
                  "Error reading Label1.Left: Invalid property value"},
        ErrorCase{"UnknownReference", "object UpDown1: TUpDown\n  Associate = Nobody\nend\n",
                  "Error reading UpDown1.Associate: Invalid property value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesignerTest, DamagedStreamAndMissingResource) {
  Loaded l;
  TDesigner designer(*l.form, nullptr);
  try {
    // Four bytes with nothing after them are refused as a damaged stream rather than read as an
    // empty one.
    designer.ReadLayout(QByteArray("TPF1", 4));
    FAIL();
  } catch (const LayoutError& e) {
    EXPECT_EQ(e.text(), "Invalid stream format");
  }
  try {
    // A layout name that is not among the resources fails with its own message, which names the
    // missing resource.
    LoadLayoutResource("WAVE", "noSuchLayout");
    FAIL();
  } catch (const LayoutError& e) {
    EXPECT_EQ(e.text(), "Resource noSuchLayout not found");
  }
}

}  // namespace
