/*
 * Checks the text helpers: replacing missing values, stripping blanks at the ends, recognising
 * email addresses and measuring wrapped text. Values may be nil, NSNull or of another class, and
 * the tests fix which of these are replaced and which pass through untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "Classes/QKString.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

// Despite its name, trim strips nothing: " a " and even a number come back as the same object, and
// only nil and NSNull turn into an empty string.
TEST(QKString, TrimBlanksOnlyMissingValues) {
  auto spaced = NSStr(" a ");
  EXPECT_EQ(QKString::trim(spaced), spaced) << "the same object, unchanged";
  auto number = NSNumber::numberWithInt(3);
  EXPECT_EQ(QKString::trim(number), number);
  for (const id& missing : {id(), id(NSNull::null())}) {
    auto blank = as<NSString>(QKString::trim(missing));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->str(), "");
  }
}

// Stripping goes beyond ASCII: the ideographic space, the no-break space, the line separator and
// the next-line character go too, while the two blanks inside "a  b" stay.
TEST(QKString, StripsWhiteSpaceAndLineBreaksAtTheEndsOnly) {
  struct Case {
    const char* text;
    const char* stripped;
  } cases[] = {
      {" a ", "a"},
      {"\n\t a  b \r\n", "a  b"},
      {"\u3000标题\u00a0", "标题"},
      {"\u2028line\u0085", "line"},
      {"   ", ""},
      {"", ""},
      {"x", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(QKString::stripWhiteSpaceAndNewLineCharacter(c.text), c.stripped) << c.text;
}

// The ending after the last dot must be two to four ASCII letters, with at least one character
// between the @ and that dot. In "a@..com" the first dot is that character.
TEST(QKString, RecognisesEmailAddresses) {
  struct Case {
    const char* text;
    bool address;
  } cases[] = {
      {"reader@example.cn", true},
      {"first.last+tag_1%x@mail-server.example.info", true},
      {"a@b.co", true},
      {"a@b.c", false},          // one letter at the end
      {"a@b.abcde", false},      // five
      {"a@b.c0m", false},        // a digit in the ending
      {"a@.com", false},         // nothing before the last dot
      {"a@..com", true},         // dots anywhere before it
      {"a@com", false},          // no dot
      {"@example.com", false},   // no name
      {"a@@example.com", false},
      {"a b@example.com", false},
      {"a@exa mple.com", false},
      {" a@example.com", false},  // the whole text must match
      {"a@example.com\n", false},
      {"用户@example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(QKString::isEmailAddress(c.text), c.address) << '"' << c.text << '"';
}

TEST(QKString, ChecksALongTextWithoutFailing) {
  // Each part has 1,048,576 characters. A matcher that recurses for every character could exhaust
  // the stack here, and the run of dots offers a possible ending at each position.
  const std::string name(1 << 20, 'a');
  EXPECT_TRUE(QKString::isEmailAddress(name + "@" + name + ".com"));
  EXPECT_FALSE(QKString::isEmailAddress(name + "@" + name + ".comma"));
  EXPECT_FALSE(QKString::isEmailAddress(name + "@" + std::string(1 << 20, '.')));
}

TEST(QKString, MeasuresTheHeightOfWrappedText) {
  auto font = UIFont::systemFontOfSize(14);
  EXPECT_EQ(QKString::getHeightFromString(nullptr, 200, font), 0);
  EXPECT_EQ(QKString::getHeightFromString(NSNull::null(), 200, font), 0);

  // Heights depend on the font, so one line is measured first and the paragraph is compared with
  // it.
  const float oneLine = QKString::getHeightFromString(NSStr("word"), 200, font);
  EXPECT_GT(oneLine, 10);
  EXPECT_LT(oneLine, 30);
  const auto paragraph = NSStr("many words that do not fit on one line of a narrow column of text");
  const float wrapped = QKString::getHeightFromString(paragraph, 100, font);
  EXPECT_GE(wrapped, 4 * oneLine) << "the paragraph takes several lines in 100 points";
  EXPECT_EQ(QKString::getHeightFromString(paragraph, 2000, font), oneLine) << "and one line when wide enough";
}

}  // namespace
