// What a language file reaches by name: windows at the application level, menu items,
// the watch control's texts, and lines of a string list that must exist.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Menus.h"
#include "Properties.h"
#include "StdCtrls.h"

using namespace qelvane::toolkit;

namespace {

// Put replaces a line in place; an index past the end or below zero must throw std::out_of_range
// whose text carries that index, e.g. "List index out of bounds (3)" for index 3.
TEST(ToolkitNames, PuttingALineThatDoesNotExistIsAnError) {
  TStrings list;
  list.Assign({"迎客", "监控", "自定义"});
  list.Put(2, "Custom");
  EXPECT_EQ(list.List(), (QStringList{"迎客", "监控", "Custom"}));
  for (int index : {3, -1}) {
    SCOPED_TRACE(index);
    try {
      list.Put(index, "x");
      // Reached only when Put did not throw for this index, which is the failure the loop guards
      // against.
      FAIL() << "no error";
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  // Neither refused Put may add or drop a line, so the count stays at the three assigned.
  EXPECT_EQ(list.Count(), 3);
}

// Forms() is a list shared by the whole process, so the test counts from its size beforehand and
// checks only the two windows it adds, in the order they were created.
TEST(ToolkitNames, WindowsAreFoundByNameInCreationOrder) {
  const size_t before = Forms().size();
  auto first = std::make_unique<TForm>();
  first->SetName("WatchForm");
  auto second = std::make_unique<TForm>();
  second->SetName("AboutBox");
  ASSERT_EQ(Forms().size(), before + 2);
  EXPECT_EQ(Forms()[before], first.get());
  EXPECT_EQ(Forms()[before + 1], second.get());
  // FindForm ignores case, and neither an unknown nor an empty name matches any window.
  EXPECT_EQ(FindForm("watchform"), first.get());
  EXPECT_EQ(FindForm("ABOUTBOX"), second.get());
  EXPECT_EQ(FindForm("Nowhere"), nullptr);
  EXPECT_EQ(FindForm(""), nullptr);
  // Destroying a window takes it off the list, so its name no longer finds anything and the list
  // is one shorter.
  first.reset();
  EXPECT_EQ(FindForm("WatchForm"), nullptr);
  EXPECT_EQ(Forms().size(), before + 1);
}

// The items are owned by the form rather than the menu, which is why the form's FindComponent
// reaches them by a lower-case name.
TEST(ToolkitNames, PopupMenuItemsAreComponentsOfTheWindow) {
  TForm form;
  auto* menu = new TPopupMenu(&form);
  menu->SetName("PopupMenu1");
  QStringList names;
  for (auto [name, caption] : {std::pair{"N1", "显示界面"}, {"N2", "-"}, {"N3", "无声"}}) {
    auto* item = new TMenuItem(&form);
    item->SetName(name);
    ASSERT_EQ(SetProperty(item, "Caption", QString(caption)), TPropStatus::Ok);
    menu->Add(item);
  }
  ASSERT_EQ(menu->Menu()->actions().size(), 3);
  EXPECT_EQ(menu->Menu()->actions()[0]->text(), "显示界面");
  EXPECT_TRUE(menu->Menu()->actions()[1]->isSeparator());
  TComponent* n3 = form.FindComponent("n3");
  ASSERT_NE(n3, nullptr);
  EXPECT_EQ(n3->Owner(), &form);
  // The property name is matched without regard to case, and a new caption reaches the item's
  // action already placed in the menu.
  ASSERT_EQ(SetProperty(n3, "caption", QString("Mute")), TPropStatus::Ok);
  EXPECT_EQ(menu->Menu()->actions()[2]->text(), "Mute");
  EXPECT_EQ(GetProperty(n3, "Caption"), "Mute");
  EXPECT_TRUE(HasProperty(n3->Object(), "Hint"));
}

// IsTextProperty is expected to be true only for string-valued paths, including nested ones such
// as Font.Name and Items.Text; numbers, flags, colours, charsets, whole sub-objects and misspelt
// names all give false.
TEST(ToolkitNames, TextPropertiesAreToldFromOtherKinds) {
  TForm form;
  auto* label = new TLabel(&form, &form);
  auto* combo = new TComboBox(&form, &form);
  struct Case {
    QObject* object;
    const char* path;
    bool text;
  } cases[] = {
      {label, "Caption", true},       {label, "hint", true},         {label, "Name", true},
      {label, "Font.Name", true},     {label, "Left", false},        {label, "Visible", false},
      {label, "Font.Color", false},   {label, "Font.Charset", false}, {label, "Font", false},
      {label, "Captoin", false},      {combo, "Text", true},         {combo, "Items", false},
      {combo, "Items.Text", true},    {combo, "ItemIndex", false},   {&form, "Caption", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsTextProperty(c.object, c.path), c.text);
  }
}

}  // namespace
