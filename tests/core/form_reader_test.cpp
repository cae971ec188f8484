/*
 * Tests the reader that applies a textual window description: it creates the named controls with
 * the window as their owner, binds them to the fields and handler TReaderForm publishes, and sets
 * their properties. Apply runs the reader under the resource name TREADERFORM and then realigns
 * the window, so aligned bounds can be checked. The second test feeds broken descriptions and
 * checks that each error starts with resource, line and column and carries its message.
 */
#include <gtest/gtest.h>

#include "core/form.h"
#include "core/form_reader.h"
#include "core/std_controls.h"

namespace tk {
namespace {

class TReaderForm : public TForm {
public:
    using TForm::TForm;
    // These field and handler names are what the description's object names and OnClick values
    // must match.
    const TFormClass* FormClass() const override {
        static const TFormClass info = TFormClass("TReaderForm")
                                           .Field("Button1", &TReaderForm::Button1)
                                           .Field("Label1", &TReaderForm::Label1)
                                           .Field("List1", &TReaderForm::List1)
                                           .Field("Panel1", &TReaderForm::Panel1)
                                           .Handler("Clicked", &TReaderForm::Clicked);
        return &info;
    }

    TButton* Button1 = nullptr;
    TLabel* Label1 = nullptr;
    TListBox* List1 = nullptr;
    TPanel* Panel1 = nullptr;
    int clicks = 0;
    TObject* lastSender = nullptr;

    void Clicked(TObject* sender) {
        ++clicks;
        lastSender = sender;
    }
};

// Realign after reading, since aligned children only receive their bounds then.
void Apply(TReaderForm& form, const std::string& text) {
    ApplyFormDescription(form, *form.FormClass(), "TREADERFORM", text);
    form.Realign();
}

TEST(FormReader, CreatesBindsAndSetsEverything) {
    TReaderForm form(nullptr);
    Apply(form, R"(# A window with one of each.
TReaderForm Reader {
  Caption = "Окно \"с кавычками\" и \\"
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  TPanel Panel1 {
    Align = alTop
    Height = 50
    Font.Height = -16
    Font.Style = [fsBold, fsItalic]
    ParentFont = false
    TButton Button1 { Align = alRight Width = 27 Caption = "?" OnClick = Clicked TabOrder = 3 }
  }
  TLabel Label1 {
    Align = alClient
    WordWrap = true
    Font.Color = clBlue
    Cursor = crHandPoint
  }
  TListBox List1 { Items = ["один", "два"] Visible = false ItemHeight = 0 }
})");
    EXPECT_EQ(form.Name(), "Reader");
    // The escaped quotes and backslash in the description come back as plain characters.
    EXPECT_EQ(form.Caption(), "Окно \"с кавычками\" и \\");
    EXPECT_EQ(form.BoundsRect(), (TRect{10, 20, 300, 200}));

    ASSERT_NE(form.Panel1, nullptr);
    ASSERT_NE(form.Button1, nullptr);
    EXPECT_EQ(form.Panel1->Parent(), &form);
    EXPECT_EQ(form.Button1->Parent(), form.Panel1);
    EXPECT_EQ(form.Button1->Owner(), &form) << "the window owns every control, whatever its parent";
    // The panel is 300 by 50 with a raised bevel that insets by 1, so its client is {1,1,298,48};
    // an alRight button of width 27 starts at 1+298-27=272.
    EXPECT_EQ(form.Button1->BoundsRect(), (TRect{272, 1, 27, 48}));
    EXPECT_EQ(form.Button1->TabOrder(), 3);
    // The panel sets its own font, the button none, so the button inherits the panel's height and
    // style.
    EXPECT_EQ(form.Button1->EffectiveFont().Height, -16) << "the button takes its panel's font";
    EXPECT_EQ(form.Button1->EffectiveFont().Style,
              static_cast<unsigned>(TFontStyle::fsBold) | static_cast<unsigned>(TFontStyle::fsItalic));

    ASSERT_NE(form.Label1, nullptr);
    EXPECT_TRUE(form.Label1->WordWrap());
    // The label never mentions ParentFont; setting Font.Color alone turns it off.
    EXPECT_FALSE(form.Label1->ParentFont()) << "a font of its own turns ParentFont off";
    EXPECT_EQ(form.Label1->EffectiveFont().Color, clBlue);
    EXPECT_EQ(form.Label1->Cursor(), TCursor::crHandPoint);
    // The form is not inset, so the alClient label takes what the 50-high panel leaves: top 50,
    // height 200-50=150.
    EXPECT_EQ(form.Label1->BoundsRect(), (TRect{0, 50, 300, 150}));

    ASSERT_NE(form.List1, nullptr);
    EXPECT_EQ(form.List1->Items().Lines(), (std::vector<std::string>{"один", "два"}));
    EXPECT_FALSE(form.List1->Visible());

    // The click reaches Clicked through OnClick = Clicked, with the button as sender.
    form.Button1->Click();
    EXPECT_EQ(form.clicks, 1);
    EXPECT_EQ(form.lastSender, form.Button1);
}

TEST(FormReader, NamesTheResourceLineAndColumnOfEveryError) {
    const std::string controls = "  TPanel Panel1 { TButton Button1 { } }\n  TLabel Label1 { }\n  TListBox List1 { }\n";
    struct Case {
        std::string text;
        const char* where;  // resource:line:column
        const char* message;
    };
    // Columns count characters, not bytes: in the case with the Cyrillic caption, "x" is character
    // 32 of its line. In the nesting case the brackets start at column 25, so column 88 is the
    // 64th bracket. The unclosed block and the missing published field are reported at 1:1, where
    // the window object starts.
    const Case cases[] = {
        {"", "TREADERFORM:1:1", "the description is empty"},
        {"TOther R {\n}", "TREADERFORM:1:1", "the description is of class TOther, but the window's class is TReaderForm"},
        {"TReaderForm R {\n  TEdit Edit1 { }\n}", "TREADERFORM:2:3", "unknown class TEdit"},
        {"TReaderForm R {\n  Colour = 5\n}", "TREADERFORM:2:3", "unknown property 'Colour' of class TForm"},
        {"TReaderForm R {\n  TPanel Panel1 { WordWrap = true }\n}", "TREADERFORM:2:19",
         "unknown property 'WordWrap' of class TPanel"},
        {"TReaderForm R {\n  TPanel Panel1 { Align = alMiddle }\n}", "TREADERFORM:2:27",
         "expected one of alNone, alTop, alBottom, alLeft, alRight, alClient, not 'alMiddle'"},
        {"TReaderForm R {\n  Width = \"wide\"\n}", "TREADERFORM:2:11", "expected a whole number"},
        {"TReaderForm R {\n  TPanel Panel1 { Font.Style = [fsHeavy] }\n}", "TREADERFORM:2:33",
         "expected one of fsBold, fsItalic, fsUnderline, fsStrikeOut, not 'fsHeavy'"},
        {"TReaderForm R {\n  TPanel Panel1 { OnClick = Missing }\n}", "TREADERFORM:2:29",
         "unknown event handler 'Missing' of class TReaderForm"},
        {"TReaderForm R {\n  Caption = \"Грядолет\" Width = x\n}", "TREADERFORM:2:32", "expected a whole number"},
        {"TReaderForm R {\n  Caption = \"open\n}", "TREADERFORM:2:13", "the string is never closed on its line"},
        {"TReaderForm R {\n  Caption = \"a\\n\"\n}", "TREADERFORM:2:16", "unknown escape"},
        {"TReaderForm R {\n  Caption = \"a\"\n", "TREADERFORM:1:1", "the block of R is never closed"},
        {"TReaderForm R {\n}\n}", "TREADERFORM:3:1", "unexpected text after the window object"},
        {"TReaderForm R {\n  Width = 12px\n}", "TREADERFORM:2:13", "a number must not run into letters"},
        {"TReaderForm R {\n  Width = 1 Width = 2\n}", "TREADERFORM:2:13", "property 'Width' is set twice"},
        {"TReaderForm R {\n" + controls + "  TPanel Panel1 { }\n}", "TREADERFORM:5:3", "the name Panel1 is used twice"},
        {"TReaderForm R {\n  TLabel Label1 { TPanel Panel1 { } }\n}", "TREADERFORM:2:19",
         "a TLabel cannot hold controls"},
        {"TReaderForm R {\n  TPanel Label1 { }\n}", "TREADERFORM:2:3", "TReaderForm.Label1 is a TLabel, not a TPanel"},
        {"TReaderForm R {\n  TPanel Panel1 { TButton Button1 { } }\n  TLabel Label1 { }\n}", "TREADERFORM:1:1",
         "TReaderForm publishes List1 (TListBox), but the description has no object of that name"},
        {"TReaderForm R {\n  TListBox List1 { Items = [\"a\", 2] }\n}", "TREADERFORM:2:34",
         "expected a string in double quotes"},
        {"TReaderForm R { Width = " + std::string(5000, '[') + "\n}", "TREADERFORM:1:88",
         "nesting deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        TReaderForm form(nullptr);
        try {
            Apply(form, c.text);
            ADD_FAILURE() << "no error for:\n" << c.text;
        } catch (const EFormDescriptionError& error) {
            std::string what = error.what();
            // The message must begin with "resource:line:column: " and need only contain the
            // expected text.
            EXPECT_EQ(what.rfind(std::string(c.where) + ": ", 0), 0u) << what << "\nfor:\n" << c.text;
            EXPECT_NE(what.find(c.message), std::string::npos) << what << "\nfor:\n" << c.text;
            EXPECT_EQ(error.Resource(), "TREADERFORM");
        }
    }
}

}  // namespace
}  // namespace tk
