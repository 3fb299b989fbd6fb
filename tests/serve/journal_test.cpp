// The journal: what it keeps across a reopen, and what it refuses.
#include "serve/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.h"

namespace fptr::serve {
namespace {

// Builds the starting record the tests feed to Start, on printer P1 with the caller's id, sale
// number and creation time. Finish then settles it, and Find, Running, FindPrintedSale, Purge or
// Last show what the journal made of it.
TaskRecord Sale(const std::string& id, const std::string& usn, int64_t createdMs = 1000) {
  TaskRecord t;
  t.id = id;
  t.printer = "P1";
  t.kind = "receipt";
  // The sale number is pasted in unescaped, so a quote or backslash in it would break the JSON.
  t.body = R"({"uniqueSaleNumber":")" + usn + R"("})";
  t.uniqueSaleNumber = usn;
  t.before = {true, 4, 7};
  t.createdMs = createdMs;
  return t;
}

TEST(Journal, KeepsTasksAcrossAReopen) {
  fptr::testing::TempFolder folder;
  const std::string path = folder.File("state/journal.sqlite");
  {
    std::string error;
    // The inner scope destroys this journal before the file is opened again, so the later checks
    // read what reached the disk and not this object's memory.
    auto journal = Journal::Open(path, &error);
    ASSERT_TRUE(journal) << error;
    ASSERT_TRUE(journal->Start(Sale("a", "S1")));
    ASSERT_TRUE(journal->Start(Sale("b", "S2")));
    // The sale number differs from the first "a", so the refusal rests on the id alone.
    EXPECT_FALSE(journal->Start(Sale("a", "S3"))) << "an id is written once";
    ASSERT_TRUE(journal->Finish("a", {true, 5, 7}, "printed", 200, R"({"ok":true})"));
    EXPECT_FALSE(journal->Finish("zzz", {}, "printed", 200, "{}"));
    // Start "a", Start "b" and Finish "a" make three commits; the two refused calls add none.
    EXPECT_EQ(journal->commits(), 3u);
  }
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits; 0600 lets only the owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string error;
  auto journal = Journal::Open(path, &error);
  ASSERT_TRUE(journal) << error;
  auto a = journal->Find("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->state, "finished");
  EXPECT_EQ(a->outcome, "printed");
  EXPECT_EQ(a->result, R"({"ok":true})");
  EXPECT_EQ(a->httpStatus, 200);
  EXPECT_TRUE(a->before.known);
  EXPECT_EQ(a->before.receipts, 4);
  EXPECT_EQ(a->before.lastZReport, 7);
  EXPECT_EQ(a->after.receipts, 5);
  // Sale leaves bodyHash unset, so the journal has to fill it from the body.
  EXPECT_EQ(a->bodyHash, BodyHash(a->body));
  EXPECT_GT(a->finishedMs, 0);
  auto running = journal->Running("P1");
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0].id, "b");
  EXPECT_TRUE(journal->Running("P2").empty());
  EXPECT_FALSE(journal->Find("c"));
}

TEST(Journal, FindsOnlyAPrintedSaleOnThatPrinter) {
  fptr::testing::TempFolder folder;
  auto journal = Journal::Open(folder.File("j.sqlite"), nullptr);
  ASSERT_TRUE(journal);
  ASSERT_TRUE(journal->Start(Sale("a", "S1")));
  EXPECT_FALSE(journal->FindPrintedSale("P1", "S1")) << "still running";
  // A sale that ended as not printed does not block its number: S1 is started again below under
  // another id.
  ASSERT_TRUE(journal->Finish("a", {}, "not-printed", 200, "{}"));
  EXPECT_FALSE(journal->FindPrintedSale("P1", "S1"));
  ASSERT_TRUE(journal->Start(Sale("b", "S1")));
  ASSERT_TRUE(journal->Finish("b", {}, "printed", 200, R"({"ok":true,"receiptNumber":"9"})"));
  auto found = journal->FindPrintedSale("P1", "S1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "b");
  EXPECT_FALSE(journal->FindPrintedSale("P2", "S1"));
}

TEST(Journal, PurgesOnlyOldFinishedTasks) {
  fptr::testing::TempFolder folder;
  auto journal = Journal::Open(folder.File("j.sqlite"), nullptr);
  ASSERT_TRUE(journal);
  // The limit passed to Purge is 1000, so creation times 100 and 5000 fall on either side of it.
  // "old-running" shares the time 100 with "old", which leaves its unfinished state as the reason
  // it stays.
  ASSERT_TRUE(journal->Start(Sale("old", "S1", 100)));
  ASSERT_TRUE(journal->Finish("old", {}, "printed", 200, "{}"));
  ASSERT_TRUE(journal->Start(Sale("old-running", "S2", 100)));
  ASSERT_TRUE(journal->Start(Sale("new", "S3", 5000)));
  ASSERT_TRUE(journal->Finish("new", {}, "printed", 200, "{}"));
  EXPECT_EQ(journal->Purge(1000), 1);
  EXPECT_FALSE(journal->Find("old"));
  EXPECT_TRUE(journal->Find("old-running")) << "a task not settled yet is never purged";
  EXPECT_TRUE(journal->Find("new"));
  // Two records are left, yet Last gives one with room for ten, so it is not a list of everything
  // stored.
  ASSERT_EQ(journal->Last(10).size(), 1u);
}

TEST(Journal, RefusesAFileThatIsNotADatabase) {
  fptr::testing::TempFolder folder;
  std::string error;
  // An SQLite file begins with a fixed header, which 4096 letters x cannot match.
  EXPECT_FALSE(Journal::Open(folder.Write("j.sqlite", std::string(4096, 'x')), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace fptr::serve
