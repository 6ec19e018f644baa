// The training form over the training tables: the duration in days stored in hours, the date
// check, each audience's participants stored in its own column (free names added to strtoid under
// the audience's group), the marks of codes not found and given twice that block the save, the
// number of people following the list, the free-name suggestions per group, and a stored training
// whose audience changes.

#include "tandor2/trainings/CDTraining.h"

#include "platform/win/window/WindowSurface.h"
#include "tests/tandor2/trainings/TrainingFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace trainingtest;

class CDTrainingTest : public TrainingFixture {};

TEST(CDTrainingDurationTest, DaysAreCountedInHalfDaysOfFourHours) {
    const struct {
        const char16_t* days;
        LONG hours;
    } cases[] = {
        {u"1.3", 8}, {u"1.5", 12}, {u"0.4", 0},   {u"0.5", 4}, {u"2,5", 20},
        {u"3", 24},  {u"-1", -1},  {u"1e12", -1}, // no duration: negative, or past what the column holds
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDTraining::CDXX_PreprocessorEx::DaysToHours(c.days), c.hours) << CString(c.days).ToUtf8();
    const struct {
        const char16_t* hours;
        const char* shown;
    } shown[] = {{u"8", "1.0"}, {u"12", "1.5"}, {u"0", "0.0"}, {u"20", "2.5"}};
    for (const auto& s : shown)
        EXPECT_EQ(CDTraining::CDXX_PreprocessorEx::HoursToDays(s.hours).ToUtf8(), s.shown) << s.shown;
}

TEST_F(CDTrainingTest, TheDurationIsStoredInHoursAndShownAgainInDays) {
    const struct {
        const char16_t* typed;
        const char* stored;
        const char* shown;
    } cases[] = {{u"1.3", "8", "1.0"}, {u"1.5", "12", "1.5"}, {u"0.4", "0", "0.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CDTraining* form = Open(eaAddRecord);
        Fill(form, c.typed);
        ASSERT_EQ(form->Apply(), 1) << app.GetErrorMessage(TRUE).ToUtf8();
        const int id = LastTraining();
        EXPECT_EQ(Value(CString(u"SELECT nTimeInHours FROM traininglist WHERE ROWID=") +
                        CString::FromUtf8(std::to_string(id))),
                  c.stored);
        CDTraining* reopened = Open(eaChangeRecord, id);
        EXPECT_EQ(Text(reopened, IDC_TRAINING_DAYS), c.shown);
    }
}

TEST_F(CDTrainingTest, TodayIsAcceptedAndTomorrowRefused) {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const COleDateTime today(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    const struct {
        COleDateTime date;
        int applied;
    } cases[] = {{today, 1}, {today + COleDateTimeSpan(1, 0, 0, 0), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applied);
        CDTraining* form = Open(eaAddRecord);
        Fill(form);
        dynamic_cast<CDateTimeEditCtrl*>(form->GetDlgItem(IDC_TRAINING_DATE))->SetDate(CxOleDateTime(c.date));
        const std::string before = Value(u"SELECT COUNT(*) FROM traininglist");
        EXPECT_EQ(form->Apply(), c.applied);
        EXPECT_EQ(std::stoi(Value(u"SELECT COUNT(*) FROM traininglist")) - std::stoi(before), c.applied);
    }
}

// Each audience: its header, the group of its free names, and the column its participants go to.
TEST_F(CDTrainingTest, EachAudienceStoresItsParticipantsInItsOwnColumn) {
    const struct {
        UINT button;
        const char16_t* typed;
        const char* header;
        long group;
        int column; // 0 nClientID, 1 nStuff, 2 nOther
    } cases[] = {
        {5119, u"AAB0190M; BBC0291F", "Коды клиентов:", -1, 0},
        {5120, u"Петров П.", "Фамилии социальных работников:", -1, 1},
        {5132, u"Сидоров", "Фамилии:", 3, 2},
        {5133, u"Доктор Айболит", "Фамилии:", 4, 2},
        {5134, u"Журналист", "Фамилии:", 5, 2},
        {6619, u"Другой", "Фамилии:", 6, 2},
        {6621, u"Аутрич", "Фамилии:", 7, 2},
        {6700, u"Конвой", "Фамилии:", 8, 2},
        {6701, u"Депутат", "Фамилии:", 999, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        CDTraining* form = Open(eaAddRecord);
        Click(form, c.button);
        EXPECT_EQ(form->GetHeaderText().ToUtf8(), c.header);
        EXPECT_EQ(form->GetGroupID(), c.group);
        Participants(form, c.typed);
        Fill(form);
        ASSERT_EQ(form->Apply(), 1) << app.GetErrorMessage(TRUE).ToUtf8();
        const int id = LastTraining();
        CString forType;
        forType.Format(u"SELECT nForType FROM traininglist WHERE ROWID=%d", id);
        const auto rows = Stored(id);
        ASSERT_FALSE(rows.empty());
        for (const std::string& row : rows) {
            // Exactly the audience's column holds a value.
            std::vector<std::string> parts;
            size_t start = 0;
            for (size_t comma; (comma = row.find(',', start)) != std::string::npos; start = comma + 1)
                parts.push_back(row.substr(start, comma - start));
            parts.push_back(row.substr(start));
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(parts[k] != "-", k == c.column) << row;
        }
        if (c.column == 2) {
            CString sql;
            sql.Format(u"SELECT nGroupID FROM strtoid WHERE cStr='%s'", c.typed);
            EXPECT_EQ(Value(sql), std::to_string(c.group));
        }
    }
    EXPECT_EQ(Stored(1), (std::vector<std::string>{std::to_string(clients[0]) + ",-,-",
                                                   std::to_string(clients[1]) + ",-,-"}));
}

TEST_F(CDTrainingTest, ANewTrainingIsForClientsAndTheListMarksWhatIsWrong) {
    CDTraining* form = Open(eaAddRecord);
    EXPECT_EQ(form->GetHeaderText().ToUtf8(), "Коды клиентов:");
    EXPECT_EQ(Header(form), "Коды клиентов:");
    const struct {
        const char16_t* typed;
        const char* marks;
        int count;
    } cases[] = {
        {u"AAB0190M;;BBC0291F", "", 2}, // an empty entry is skipped
        {u"AAB0190M; AAB0190M", " <font color=blue>Дублируются: <b>AAB0190M</b></font>", 1},
        {u"Район 1; AAB0190M", " <font color=red>Не найдены: <b>Район 1</b></font>",
         1}, // a folder is no client
        {u"ZZZ0000M; BBC0291F; BBC0291F",
         " <font color=red>Не найдены: <b>ZZZ0000M</b></font>,  <font color=blue>Дублируются: "
         "<b>BBC0291F</b></font>",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.typed).ToUtf8());
        Participants(form, c.typed);
        EXPECT_EQ(Header(form), std::string("Коды клиентов:") + c.marks);
        // The number of people follows the list and cannot be typed.
        EXPECT_EQ(Text(form, IDC_TRAINING_COUNT), std::to_string(c.count));
        EXPECT_FALSE(form->GetDlgItem(IDC_TRAINING_COUNT)->IsWindowEnabled());
    }
    // With marks the save is refused and nothing is written.
    Fill(form);
    EXPECT_EQ(form->Apply(), 0);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM traininglist"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM trainingssubdata"), "0");
    // A cleared list leaves the caption alone and the number of people editable again.
    Participants(form, u"");
    EXPECT_EQ(Header(form), "Коды клиентов:");
    EXPECT_TRUE(form->GetDlgItem(IDC_TRAINING_COUNT)->IsWindowEnabled());
    Edit(form, IDC_TRAINING_COUNT)->SetText(u"12");
    EXPECT_EQ(form->Apply(), 1) << app.GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(Value(u"SELECT nNumberOfClients FROM traininglist"), "12");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM trainingssubdata"), "0");
}

// Names the suggestion source offers for the text, as its pop-up list shows them.
std::vector<std::string> Suggested(CDTraining* form, const char16_t* text) {
    std::vector<std::string> words;
    form->GetSuggestions()->OnEditBoxChange(&form->GetParticipants(), text, CPoint(0, 0));
    if (CListBox* list = form->GetParticipants().ACCGetListBox())
        for (int i = 0; i < list->GetCount(); ++i) {
            CString word;
            list->GetText(i, word);
            words.push_back(word.ToUtf8());
        }
    form->GetParticipants().ACCOnHideAutoCompleteList();
    return words;
}

TEST_F(CDTrainingTest, AFreeNameIsAddedUnderItsGroupAndSuggestedOnlyThere) {
    CDTraining* form = Open(eaAddRecord);
    Click(form, 5133);
    Participants(form, u"Айболит");
    // A name still to be added counts and is not marked.
    EXPECT_EQ(Header(form), "Фамилии:");
    EXPECT_EQ(Text(form, IDC_TRAINING_COUNT), "1");
    Fill(form);
    ASSERT_EQ(form->Apply(), 1) << app.GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(Value(u"SELECT nGroupID FROM strtoid WHERE cStr='Айболит'"), "4");

    CDTraining* doctors = Open(eaAddRecord);
    Click(doctors, 5133);
    EXPECT_EQ(Suggested(doctors, u"Айб"), std::vector<std::string>{"Айболит"});
    Click(doctors, 5134);
    EXPECT_TRUE(Suggested(doctors, u"Айб").empty());
    Click(doctors, 6701);
    EXPECT_TRUE(Suggested(doctors, u"Айб").empty());
    // Clients are suggested by their codes.
    Click(doctors, 5119);
    EXPECT_EQ(Suggested(doctors, u"AAB"), std::vector<std::string>{"AAB0190M"});
}

TEST_F(CDTrainingTest, ChangingTheAudienceOfAStoredTrainingMovesItsParticipants) {
    CDTraining* form = Open(eaAddRecord);
    Click(form, 5120);
    Participants(form, u"Петров П.");
    Fill(form);
    ASSERT_EQ(form->Apply(), 1) << app.GetErrorMessage(TRUE).ToUtf8();
    const int id = LastTraining();
    EXPECT_EQ(Stored(id), std::vector<std::string>{"-," + std::to_string(worker) + ",-"});

    CDTraining* changed = Open(eaChangeRecord, id);
    EXPECT_EQ(changed->GetHeaderText().ToUtf8(), "Фамилии социальных работников:");
    CString text;
    changed->GetParticipants().GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "Петров П.");
    // The names typed stay and go to the doctors' column as free names.
    Click(changed, 5133);
    ASSERT_EQ(changed->Apply(), 1) << app.GetErrorMessage(TRUE).ToUtf8();
    const std::string other = Value(u"SELECT ROWID FROM strtoid WHERE cStr='Петров П.' AND nGroupID=4");
    EXPECT_EQ(Stored(id), std::vector<std::string>{"-,-," + other});
    EXPECT_EQ(Value(CString(u"SELECT nForType FROM traininglist WHERE ROWID=") +
                    CString::FromUtf8(std::to_string(id))),
              "4");

    // Removing the training removes its participants.
    CDTraining* removed = Open(eaRemoveRecord, id);
    ASSERT_EQ(removed->Apply(), 1) << app.GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM traininglist"), "0");
    EXPECT_TRUE(Stored(id).empty());
}

TEST_F(CDTrainingTest, PictureOfTheFormWithMarks) {
    CDTraining* form = Open(eaAddRecord);
    Fill(form, u"1.5");
    Participants(form, u"AAB0190M; ZZZ0000M; BBC0291F; BBC0291F");
    Settle();
    ExpectDrawnWindowSound(host->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        host->m_hWnd, (journalstest::OutputFolder() / "tandor2-training-form.png").string().c_str()));
}

} // namespace
