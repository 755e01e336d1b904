// Playlist control: what additions refuse, the records of removals and reorders, item
// information updates, play time, copying between lists, listeners, parts and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <map>
#include <thread>
#include <utility>

#include "playlist_support.h"

namespace vk2::test {
namespace {

using namespace std::chrono_literals;

// Each test builds a fresh clock, id counter and playlist. Members are initialized in declaration
// order, so clock_ and ids_ already exist when Another() makes playlist_ from them.
class PlaylistControlTest : public ::testing::Test {
 protected:
  // Removes the recording listener only if Listen() added it, then shuts the fixture's list down
  // so no test has to. Lists made with Another() inside a test are shut down by that test.
  void TearDown() override {
    if (listening_) playlist_->AddRemoveListener(&listener_, 0, 0);
    playlist_->Shutdown();
  }

  // Appends n records at the bottom of `to`, or of the fixture's list when `to` is null, and
  // returns the new ids in the order AddItems reported them. serial_ runs on across calls, so two
  // calls of two make items 1, 2 and then 3, 4, never the same record twice.
  std::vector<uint32_t> AddNumbered(uint32_t n, MPlaylist* to = nullptr) {
    std::vector<ItemInfo> items;
    for (uint32_t i = 0; i < n; ++i)
      items.push_back(NumberedItem(++serial_));
    TArray<uint32_t> ids;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ((to ? to : playlist_.Get())->AddItems(items.data(), n, kPlaylistBottom, &ids), 0);
    return Ids(ids);
  }
  void Listen() {
    // Passing 1, 1 adds the listener; TearDown passes 0, 0 to take it away again.
    ASSERT_EQ(playlist_->AddRemoveListener(&listener_, 1, 1), 0);
    listening_ = true;
  }
  // Turns an error enum into the int the playlist returns, so an expected failure can be compared
  // with the raw result.
  int32_t Code(PlaylistError e) { return playlist_->Code(e); }

  // Another list of the same module, drawing ids from the same counter.
  RefPtr<PlaylistControl> Another() {
    PlaylistSettings settings;
    // Sharing ids_ between lists is what keeps an id unique across them, which the copy test
    // checks.
    settings.ids = ids_;
    return MakePlaylist(clock_, std::move(settings));
  }

  FakeClock clock_;
  RefPtr<MSharedCounter> ids_{new SharedCounter};
  // Must stay declared after clock_ and ids_, since its initializer reads both.
  RefPtr<PlaylistControl> playlist_ = Another();
  RecordingListener listener_;
  // Set only once Listen() succeeds, so TearDown never removes a listener that was never added.
  bool listening_ = false;
  uint32_t serial_ = 0;
};

// Every refused addition must leave the list, the out-array and the version exactly as they were,
// even when only a later record in the batch is bad.
TEST_F(PlaylistControlTest, AdditionsThatWouldBreakTheIdsAddNothing) {
  const std::vector<uint32_t> ids = AddNumbered(3);
  // The third item is removed while held: its id stays taken.
  ASSERT_EQ(playlist_->HoldItems(&ids[2], 1), 0);
  // RemoveItems returns how many it removed. The list is now ids[0], ids[1], which each case below
  // checks is unchanged.
  ASSERT_EQ(playlist_->RemoveItems(&ids[2], 1), 1);
  // Builds a record carrying a caller-chosen id, flagged with kIdPresent so the playlist reads
  // that id instead of giving one.
  auto withId = [](uint32_t id) {
    ItemInfo item = NumberedItem(100 + id % 7);
    item.id = id;
    item.Set(kIdPresent);
    return item;
  };
  // A record with a title but no URL. In the NoUrl case it comes second, after a good record, so
  // the whole batch must still be refused.
  ItemInfo noUrl;
  noUrl.SetTitle(u"a title alone");
  struct Case {
    const char* name;
    std::vector<ItemInfo> records;
    uint32_t after;
    PlaylistError expected;
  };
  // 0 and kPlaylistBottom can't be ids. A live id, a held removed id and one id given twice in one
  // batch all count as taken, and an after-id not in the list is not found.
  const Case cases[] = {
      {"UnknownAfterId", {NumberedItem(9)}, 0x7777, PlaylistError::kIdNotFound},
      {"NoUrl", {NumberedItem(9), noUrl}, kPlaylistBottom, PlaylistError::kUrlMissing},
      {"IdZero", {withId(0)}, kPlaylistTop, PlaylistError::kIdTaken},
      {"IdMeaningBottom", {withId(kPlaylistBottom)}, kPlaylistTop, PlaylistError::kIdTaken},
      {"LiveId", {withId(ids[0])}, kPlaylistBottom, PlaylistError::kIdTaken},
      {"HeldRemovedId", {withId(ids[2])}, kPlaylistBottom, PlaylistError::kIdTaken},
      {"SameIdTwice", {withId(5000), withId(5000)}, kPlaylistBottom, PlaylistError::kIdTaken},
  };
  // Taken once, since no refused case may raise the version.
  const uint32_t revision = playlist_->GetCurrentVersion();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArray<uint32_t> out;
    EXPECT_EQ(playlist_->AddItems(c.records.data(), static_cast<uint32_t>(c.records.size()),
                                  c.after, &out),
              Code(c.expected));
    EXPECT_EQ(out.Count(), 0u);
    EXPECT_EQ(ListOf(*playlist_), (std::vector<uint32_t>{ids[0], ids[1]}));
    EXPECT_EQ(playlist_->GetCurrentVersion(), revision);
  }
  // A count of zero with null arrays succeeds and, as the next line checks, leaves the version
  // alone.
  EXPECT_EQ(playlist_->AddItems(nullptr, 0, kPlaylistBottom, nullptr), 0);
  EXPECT_EQ(playlist_->GetCurrentVersion(), revision) << "an empty addition changes nothing";
  // A caller's own id that is free is kept.
  ItemInfo own = withId(5000);
  TArray<uint32_t> out;
  // The third argument is the id to insert after: inserting after ids[0] puts 5000 between ids[0]
  // and ids[1].
  ASSERT_EQ(playlist_->AddItems(&own, 1, ids[0], &out), 0);
  EXPECT_EQ(ListOf(*playlist_), (std::vector<uint32_t>{ids[0], 5000, ids[1]}));
}

// Negative indices count back from the end. With three items, -1 is the last and -3 the first,
// while 3 and -4 are out of range.
TEST_F(PlaylistControlTest, IndicesCountFromEitherEnd) {
  const std::vector<uint32_t> ids = AddNumbered(3);
  struct Case {
    int32_t index;
    int32_t result;
    uint32_t id;
  };
  for (const Case& c : {Case{0, 0, ids[0]}, Case{2, 0, ids[2]}, Case{-1, 0, ids[2]},
                        Case{-3, 0, ids[0]}, Case{3, kErrNotFound, 0}, Case{-4, kErrNotFound, 0}}) {
    // Starts at 0 and failing cases expect 0, so a failed lookup must not write another id.
    uint32_t id = 0;
    EXPECT_EQ(playlist_->GetUIDAtIndex(c.index, &id), c.result) << c.index;
    EXPECT_EQ(id, c.id) << c.index;
  }
}

TEST_F(PlaylistControlTest, RemovalsRecordTheirRunsAndAnEmptiedListRecordsOnlyThat) {
  Listen();
  const std::vector<uint32_t> ids = AddNumbered(5);
  // Given out of list order. The removal records group ids into runs by their list positions, so
  // they report ids[0], ids[1] first and ids[3] as a second run.
  const uint32_t twoRuns[] = {ids[3], ids[0], ids[1]};
  ASSERT_EQ(playlist_->RemoveItems(twoRuns, 3), 3);
  uint32_t token = 0;
  // Changes made until the matching Unlock reach the listener as one list: here an addition, two
  // removals and the emptying.
  ASSERT_EQ(playlist_->Lock(&token), 0);
  AddNumbered(1);
  const uint32_t rest[] = {ids[2], ids[4]};
  ASSERT_EQ(playlist_->RemoveItems(rest, 2), 2);
  ASSERT_EQ(playlist_->RemoveAll(), 0);
  ASSERT_EQ(playlist_->Unlock(token), 0);

  // lists[0] holds the five additions, lists[1] the unlocked removal and lists[2] the locked
  // batch.
  const auto lists = listener_.WaitFor(3);
  ASSERT_EQ(lists.size(), 3u);
  ASSERT_EQ(Types(lists[1]),
            (std::vector{PlaylistChangeType::kItemsRemoved, PlaylistChangeType::kItemsRemoved}));
  EXPECT_EQ(lists[1][0].ids, (std::vector<uint32_t>{ids[0], ids[1]}));
  EXPECT_EQ(lists[1][1].ids, (std::vector<uint32_t>{ids[3]}));
  // Whatever came before in the same list gives way to one record.
  EXPECT_EQ(Types(lists[2]), std::vector{PlaylistChangeType::kAllItemsRemoved});
}

TEST_F(PlaylistControlTest, ReordersRaiseTheRevisionAndRecordTheWholeOrder) {
  struct Case {
    const char* name;
    int32_t (*reorder)(MPlaylist&);
    // Randomizing an empty list leaves the version where it was, while sorting and reversing an
    // empty list still raise it by one.
    bool emptyListRaisesRevision;
  };
  const Case cases[] = {
      {"Sort", [](MPlaylist& p) { return p.Sort(PlaylistSortKey::kTitle, 1, u""); }, true},
      {"Reverse", [](MPlaylist& p) { return p.Reverse(); }, true},
      {"Randomize", [](MPlaylist& p) { return p.RandomizeList(); }, false},
  };
  Listen();
  // Counts the lists the listener should have received: one per RemoveAll and one per locked
  // batch.
  size_t lists = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(playlist_->RemoveAll(), 0);
    ++lists;
    uint32_t revision = playlist_->GetCurrentVersion();
    ASSERT_EQ(c.reorder(*playlist_), 0);
    EXPECT_EQ(playlist_->GetCurrentVersion(), revision + (c.emptyListRaisesRevision ? 1 : 0));

    // Moves made before a reorder in the same list are replaced by the whole new order.
    uint32_t token = 0;
    ASSERT_EQ(playlist_->Lock(&token), 0);
    const std::vector<uint32_t> ids = AddNumbered(4);
    // MoveItem returns the number moved. This move is made only to be replaced by the reorder that
    // follows.
    ASSERT_EQ(playlist_->MoveItem(ids[0], kPlaylistBottom), 1);
    revision = playlist_->GetCurrentVersion();
    ASSERT_EQ(c.reorder(*playlist_), 0);
    EXPECT_EQ(playlist_->GetCurrentVersion(), revision + 1);
    ASSERT_EQ(playlist_->Unlock(token), 0);
    ++lists;

    const auto seen = listener_.WaitFor(lists);
    ASSERT_EQ(seen.size(), lists);
    // The batch keeps the addition, but its move record is gone, replaced by one kAllItemsMoved
    // record.
    ASSERT_EQ(Types(seen.back()),
              (std::vector{PlaylistChangeType::kItemsAdded, PlaylistChangeType::kAllItemsMoved}));
    EXPECT_EQ(seen.back()[1].ids, ListOf(*playlist_));
    uint8_t orderChanged = 0;
    TArray<uint32_t> changed;
    // Asked from the revision just before the reorder, the change list shows only that the order
    // changed.
    ASSERT_EQ(playlist_->GetChangeList(&changed, &orderChanged, revision, nullptr), 0);
    EXPECT_EQ(orderChanged, 1);
    EXPECT_EQ(changed.Count(), 0u) << "a reorder changes no item's information";
  }
}

TEST_F(PlaylistControlTest, SortByTitleFallsBackToTheFileName) {
  // The first item has no title, so it is sorted by its file name, Gamma.mp3; the second sorts by
  // beta.
  ItemInfo items[] = {Item(u"file:///music/Gamma.mp3"), Item(u"file:///music/x.mp3", u"beta")};
  TArray<uint32_t> ids;
  ASSERT_EQ(playlist_->AddItems(items, 2, kPlaylistBottom, &ids), 0);
  ASSERT_EQ(playlist_->Sort(PlaylistSortKey::kTitle, 1, u""), 0);
  // Ascending (1) puts beta before Gamma, though 'G' comes before 'b' in character codes, so the
  // comparison ignores case.
  EXPECT_EQ(ListOf(*playlist_), (std::vector<uint32_t>{ids[1], ids[0]}));
  ASSERT_EQ(playlist_->Sort(PlaylistSortKey::kTitle, 0, u""), 0);
  EXPECT_EQ(ListOf(*playlist_), (std::vector<uint32_t>{ids[0], ids[1]}));
}

// By play time in seconds, not by the time's text: 9 s before 80 s before 600 s; an endless
// stream is the longest; items of unknown length follow the known ones, and descending, as
// every sort key does, turns the whole order round.
TEST_F(PlaylistControlTest, SortByDurationGoesByTheSecondsAndPutsUnknownTimesLast) {
  // Gives an item a play time and the kind of that time.
  auto timed = [](const char16_t* url, float seconds, uint32_t type) {
    ItemInfo item = Item(url);
    item.SetDuration(seconds, type);
    return item;
  };
  // By index: 0 is 600 s, 1 has no time, 2 is endless, 3 is 9 s, 4 is 80 s and 5 has 5 s marked
  // unknown.
  ItemInfo items[] = {timed(u"file:///m/long.ogg", 600.0f, kDurationVerified),
                      Item(u"file:///m/unknown.ogg"),
                      timed(u"http://radio/stream", 0.0f, kDurationInfinite),
                      timed(u"file:///m/short.ogg", 9.0f, kDurationEstimate),
                      timed(u"file:///m/middle.ogg", 80.0f, kDurationVerified),
                      timed(u"file:///m/unread.ogg", 5.0f, kDurationUnknown)};
  TArray<uint32_t> ids;
  ASSERT_EQ(playlist_->AddItems(items, 6, kPlaylistBottom, &ids), 0);
  ASSERT_EQ(playlist_->Sort(PlaylistSortKey::kDuration, 1, u""), 0);
  const std::vector<uint32_t> ascending = ListOf(*playlist_);
  ASSERT_EQ(ascending.size(), 6u);
  // Only the first four are checked: 9, 80, 600, then the endless stream. Items 1 and 5 take the
  // last two places in an order not checked, and item 5's 5 s does not put it first.
  EXPECT_EQ(std::vector<uint32_t>(ascending.begin(), ascending.begin() + 4),
            (std::vector<uint32_t>{ids[3], ids[4], ids[0], ids[2]}));
  ASSERT_EQ(playlist_->Sort(PlaylistSortKey::kDuration, 0, u""), 0);
  const std::vector<uint32_t> descending = ListOf(*playlist_);
  ASSERT_EQ(descending.size(), 6u);
  // Descending puts the two unknowns first and reverses the known ones.
  EXPECT_EQ(std::vector<uint32_t>(descending.begin() + 2, descending.end()),
            (std::vector<uint32_t>{ids[2], ids[0], ids[4], ids[3]}));
}
TEST_F(PlaylistControlTest, InformationUpdatesTakeANewRevisionAndKeepTheMapsRight) {
  const std::vector<uint32_t> ids = AddNumbered(2);
  // Gives ids[1] the record of item 1 with a genre token, so the token counts later cover both
  // items.
  ItemInfo tagged = NumberedItem(1);
  tagged.tokens.Append({u"genre", u"jazz"});
  tagged.Set(kTokensPresent);
  ASSERT_EQ(playlist_->SetItemInfo(ids[1], tagged), 0);
  // GetChangeList below reports the changes made after this revision.
  const uint32_t before = playlist_->GetCurrentVersion();

  ItemInfo update;
  update.SetUrl(u"file:///elsewhere/new.ogg");
  update.SetTitle(u"New");
  update.tokens.Append({u"genre", u"blues"});
  update.tokens.Append({u"year", u"1959"});
  update.Set(kTokensPresent);
  update.revision = 1;  // as read long ago: must not be taken
  // Replaces the URL, title and tokens of ids[0] in one call.
  ASSERT_EQ(playlist_->SetItemInfo(ids[0], update), 0);

  TArray<uint32_t> changed;
  // Starts at 1 so that the expected 0 proves the call wrote it: an information update is not an
  // order change.
  uint8_t orderChanged = 1;
  ASSERT_EQ(playlist_->GetChangeList(&changed, &orderChanged, before, nullptr), 0);
  EXPECT_EQ(Ids(changed), std::vector<uint32_t>{ids[0]});
  EXPECT_EQ(orderChanged, 0);
  ItemInfo info;
  ASSERT_EQ(playlist_->GetUIDInfo(ids[0], &info), 0);
  // The stored revision is the version the update created, not the 1 the caller sent.
  EXPECT_EQ(info.revision, before + 1);
  EXPECT_EQ(info.title, TString(u"New"));
  ASSERT_EQ(info.tokens.Count(), 2u);

  uint32_t found = 0;
  // The URL lookup follows the change. The new URL finds ids[0], and item 1's URL, given to ids[1]
  // earlier, still finds ids[1].
  EXPECT_EQ(playlist_->GetUIDForURL(u"file:///elsewhere/new.ogg", &found), 0);
  EXPECT_EQ(found, ids[0]);
  EXPECT_EQ(playlist_->GetUIDForURL(NumberedItem(1).url, &found), 0);
  EXPECT_EQ(found, ids[1]) << "the other item still has the old URL";

  // Tokens merge by name, whatever its case: the value changes, the name stays.
  ItemInfo regenre;
  regenre.tokens.Append({u"Genre", u"bebop"});
  regenre.Set(kTokensPresent);
  // Merging "Genre" into ids[1] replaces the value of its "genre" token and leaves one token,
  // whose name keeps its stored lower case.
  ASSERT_EQ(playlist_->SetItemInfo(ids[1], regenre), 0);
  ASSERT_EQ(playlist_->GetUIDInfo(ids[1], &info), 0);
  ASSERT_EQ(info.tokens.Count(), 1u);
  EXPECT_EQ(info.tokens[0].name, TString(u"genre"));
  EXPECT_EQ(info.tokens[0].value, TString(u"bebop"));
  TArray<PlaylistTokenCount> tokens;
  // GetTokenList counts the items using each name: genre is on both items, year on ids[0] only.
  ASSERT_EQ(playlist_->GetTokenList(&tokens), 0);
  std::map<std::u16string, uint32_t> counts;
  for (const PlaylistTokenCount& t : tokens)
    counts[std::u16string(t.name.view())] = t.count;
  EXPECT_EQ(counts, (std::map<std::u16string, uint32_t>{{u"genre", 2}, {u"year", 1}}));

  const uint32_t unknown = 0x5555;
  // Any id not in the list is refused with kIdNotFound.
  EXPECT_EQ(playlist_->SetItemInfo(unknown, update), Code(PlaylistError::kIdNotFound));
  ItemInfo both[] = {update, update};
  both[0].id = ids[0];
  both[1].id = unknown;
  const uint32_t revision = playlist_->GetCurrentVersion();
  // The first record is valid, but the second names an unknown id, so the batch is refused and the
  // first record is not applied either.
  EXPECT_EQ(playlist_->SetItemsInfo(both, 2), Code(PlaylistError::kIdNotFound));
  EXPECT_EQ(playlist_->GetCurrentVersion(), revision) << "all or nothing";
}

// Records with kDurationNone get no duration at all, as if nothing were known of their length.
ItemInfo Timed(uint32_t n, float seconds, uint32_t type) {
  ItemInfo item = NumberedItem(n);
  if (type != kDurationNone) item.SetDuration(seconds, type);
  return item;
}

TEST_F(PlaylistControlTest, PlayTimeEstimatesUnknownDurationsFromTheKnownOnes) {
  struct Case {
    const char* name;
    std::vector<ItemInfo> items;
    double seconds;
    uint32_t type;
  };
  // HalfKnown: 600 is 100 + 200 with the two other items each counted at the average of those two,
  // 150, and the total is marked an estimate. PlaysForEver: one endless item makes the total
  // infinite.
  const Case cases[] = {
      {"Empty", {}, 0.0, kDurationVerified},
      {"AllVerified", {Timed(1, 100, 2), Timed(2, 200.5f, 2)}, 300.5, kDurationVerified},
      {"HalfKnown",
       {Timed(1, 100, 2), Timed(2, 0, kDurationNone), Timed(3, 200, 2), Timed(4, 9, 3)},
       600.0,
       kDurationEstimate},
      {"AnEstimate", {Timed(1, 100, 2), Timed(2, 50, 1)}, 150.0, kDurationEstimate},
      {"NothingKnown", {Timed(1, 0, kDurationNone)}, 0.0, kDurationUnknown},
      {"PlaysForEver", {Timed(1, 100, 2), Timed(2, 0, 4)}, INFINITY, kDurationInfinite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(playlist_->RemoveAll(), 0);
    const auto n = static_cast<uint32_t>(c.items.size());
    ASSERT_EQ(playlist_->AddItems(c.items.data(), n, kPlaylistBottom, nullptr), 0);
    // Set to -1 so that the Empty case's expected 0 shows the call wrote it.
    double seconds = -1;
    uint32_t type = 0;
    ASSERT_EQ(playlist_->GetTotalPlayTime(&seconds, &type), 0);
    // Exact comparison holds for these sums, and INFINITY compares equal to itself.
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_EQ(type, c.type);
  }
}

TEST_F(PlaylistControlTest, SongAtTimeAndThePlayTimeBeforeAnItem) {
  ItemInfo items[] = {Timed(1, 100, 2), Timed(2, 100, 2), Timed(3, 0, 3)};
  TArray<uint32_t> ids;
  ASSERT_EQ(playlist_->AddItems(items, 3, kPlaylistBottom, &ids), 0);
  // Total 300 s (the third is estimated at the average), so each item covers 100 s.
  struct Case {
    double time;
    uint8_t fraction;
    uint32_t id;
  };
  // 100 s belongs to the second item, not the first, and 300 s is past the end, so it gives 0.
  // With the fraction flag, 0.5 means half of 300, which is 150 s and falls in the second item.
  for (const Case& c :
       {Case{0, 0, ids[0]}, Case{99.9, 0, ids[0]}, Case{100, 0, ids[1]}, Case{150, 0, ids[1]},
        Case{250, 0, ids[2]}, Case{300, 0, 0}, Case{0.5, 1, ids[1]}}) {
    // Starts at 1 so that the 0 expected at 300 s proves the call wrote it.
    uint32_t id = 1;
    ASSERT_EQ(playlist_->GetSongAtTime(c.time, c.fraction, &id), 0);
    EXPECT_EQ(id, c.id) << c.time << (c.fraction ? " of the total" : " s");
  }
  RefPtr<MPlaylistControl> control;
  // TotalPlayTimeUntil lives on the control interface, which is reached through QueryInterface.
  ASSERT_EQ(playlist_->QueryInterface(kIID_PlaylistControl, control.PutVoid()), 0);
  double before = 0;
  uint32_t type = 0;
  // The play time before ids[1] is only the first item's 100 verified seconds.
  ASSERT_EQ(control->TotalPlayTimeUntil(&before, &type, ids[1]), 0);
  EXPECT_EQ(before, 100.0);
  EXPECT_EQ(type, kDurationVerified);
  // A null seconds pointer is accepted when only the type is wanted.
  ASSERT_EQ(control->TotalPlayTimeUntil(nullptr, &type, ids[2]), 0);

  ItemInfo unknown = Timed(4, 0, kDurationNone);
  ASSERT_EQ(playlist_->RemoveAll(), 0);
  ASSERT_EQ(playlist_->AddItems(&unknown, 1, kPlaylistBottom, nullptr), 0);
  uint32_t id = 0;
  // With no known time to average from, no item can be found at a time.
  EXPECT_EQ(playlist_->GetSongAtTime(1, 0, &id), Code(PlaylistError::kPlayTimeUndefined));
}

// The URLs of a list, in order.
std::vector<std::u16string> Urls(MPlaylist& playlist) {
  std::vector<std::u16string> urls;
  // ListOf gives the ids in order, and each one is turned into its URL.
  for (uint32_t id : ListOf(playlist)) {
    ItemInfo info;
    EXPECT_EQ(playlist.GetUIDInfo(id, &info), 0);
    urls.emplace_back(info.url.view());
  }
  return urls;
}

TEST_F(PlaylistControlTest, CopyingTakesNewIdsAndNeverLosesTheSource) {
  Listen();
  AddNumbered(2);
  const std::vector<std::u16string> two = Urls(*playlist_);
  // Onto itself without appending: nothing to do, nothing lost, nothing reported.
  ASSERT_EQ(playlist_->CopyFrom(playlist_.Get(), 0), 0);
  EXPECT_EQ(Urls(*playlist_), two);
  // Onto itself appending, then the same source twice into another list.
  ASSERT_EQ(playlist_->CopyFrom(playlist_.Get(), 1), 0);
  std::vector<std::u16string> four = two;
  four.insert(four.end(), two.begin(), two.end());
  EXPECT_EQ(Urls(*playlist_), four);

  RefPtr<PlaylistControl> other = Another();
  AddNumbered(1, other.Get());
  ASSERT_EQ(other->CopyFrom(playlist_.Get(), 1), 0);
  ASSERT_EQ(other->CopyFrom(playlist_.Get(), 1), 0);
  // The one item of its own, plus the four copied by each of the two appends.
  EXPECT_EQ(other->GetCount(), 1 + 4 + 4);
  // The ids of both lists together, once sorted, must show no neighbour twice: every copy took
  // fresh ids from the shared counter.
  std::vector<uint32_t> all = ListOf(*other);
  for (uint32_t id : ListOf(*playlist_))
    all.push_back(id);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id used twice";
  // Without appending the copy replaces the list.
  ASSERT_EQ(other->CopyFrom(playlist_.Get(), 0), 0);
  EXPECT_EQ(Urls(*other), four);

  // lists[0] is the first two additions, and lists[1] is the self-append, reported as a single
  // addition.
  const auto lists = listener_.WaitFor(2);
  ASSERT_EQ(lists.size(), 2u) << "only the append onto itself changed this list";
  EXPECT_EQ(Types(lists[1]), std::vector{PlaylistChangeType::kItemsAdded});
  // This list was made inside the test, so TearDown doesn't shut it down.
  other->Shutdown();
}

TEST_F(PlaylistControlTest, TwoListsCopyingFromEachOtherAtOnceBothFinish) {
  RefPtr<PlaylistControl> other = Another();
  AddNumbered(3);
  AddNumbered(3, other.Get());
  auto copy = [](MPlaylist* to, MPlaylist* from) {
    // Forty replacing copies run in each direction at once. Both lists end with three items, since
    // each copy replaces the whole target.
    for (int i = 0; i < 40; ++i) {
      if (to->CopyFrom(from, 0) != 0) return false;
    }
    return true;
  };
  auto ab = std::async(std::launch::async, copy, playlist_.Get(), other.Get());
  auto ba = std::async(std::launch::async, copy, other.Get(), playlist_.Get());
  // A copy still running after 20 s is taken as a deadlock.
  ASSERT_EQ(ab.wait_for(20s), std::future_status::ready) << "deadlock";
  ASSERT_EQ(ba.wait_for(20s), std::future_status::ready) << "deadlock";
  EXPECT_TRUE(ab.get());
  EXPECT_TRUE(ba.get());
  EXPECT_EQ(playlist_->GetCount(), 3);
  EXPECT_EQ(other->GetCount(), 3);
  other->Shutdown();
}

// Blocks inside its first delivery until told to go on (bounded); notes whether a delivery is
// under way. Called on the playlist's worker only.
class BlockingListener : public RecordingListener {
 public:
  // The first call signals entered and then waits for go, at most 30 s; later calls pass straight
  // through. inside stays true for the whole call, including the recording.
  int32_t OnChange(const PlaylistChangeList* changes) override {
    inside = true;
    if (!std::exchange(blocked_, true)) {
      entered.set_value();
      proceed.wait_for(30s);
    }
    const int32_t r = RecordingListener::OnChange(changes);
    inside = false;
    return r;
  }
  std::atomic<bool> inside{false};
  std::promise<void> entered;
  std::promise<void> go;
  // Declared after go, since its initializer reads go and members initialize in declaration order.
  std::shared_future<void> proceed = go.get_future().share();

 private:
  // Flipped by std::exchange on the first call and only touched on the worker thread.
  bool blocked_ = false;
};

TEST_F(PlaylistControlTest, RemovingAListenerWaitsForItsDeliveryAndEndsItsCalls) {
  BlockingListener blocking;
  ASSERT_EQ(playlist_->AddRemoveListener(&blocking, 1, 1), 0);
  // Adding the same listener a second time is refused.
  EXPECT_EQ(playlist_->AddRemoveListener(&blocking, 1, 1), kErrAlreadyPresent);
  AddNumbered(1);
  // From here on, the first delivery is held inside OnChange.
  ASSERT_EQ(blocking.entered.get_future().wait_for(10s), std::future_status::ready);
  AddNumbered(1);  // queued behind the delivery in progress

  std::atomic<bool> returnedMidDelivery{false};
  // Runs the removal on another thread and notes whether a delivery was still inside OnChange when
  // it returned.
  auto removal = std::async(std::launch::async, [&] {
    const int32_t r = playlist_->AddRemoveListener(&blocking, 0, 0);
    returnedMidDelivery = blocking.inside.load();
    return r;
  });
  // Still running after 50 ms with the delivery held, which shows the removal waits for it.
  EXPECT_EQ(removal.wait_for(50ms), std::future_status::timeout) << "returned mid-delivery";
  blocking.go.set_value();
  ASSERT_EQ(removal.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(removal.get(), 0);
  EXPECT_FALSE(returnedMidDelivery) << "returned mid-delivery";
  // The queued list goes to the others only; it reached this one too only when a busy machine
  // began the removal after the first delivery had ended.
  const size_t seen = blocking.Lists().size();
  EXPECT_GE(seen, 1u);
  EXPECT_LE(seen, 2u);
  // Once a later change has reached listener_, the removed listener must not have been given it.
  Listen();
  AddNumbered(1);
  listener_.WaitFor(1);
  EXPECT_EQ(blocking.Lists().size(), seen);
  // Removing it again finds nothing.
  EXPECT_EQ(playlist_->AddRemoveListener(&blocking, 0, 0), kErrNotFound);
}

// Holds the only reference to its playlist and lets go of it inside a delivery, which also
// removes itself: the playlist ends on its own worker thread.
class LastHolderListener : public MPlaylistListener {
 public:
  // On its first delivery it removes itself and drops the last reference. Later calls see a null
  // playlist and do nothing.
  int32_t OnChange(const PlaylistChangeList*) override {
    if (!playlist) return 0;
    playlist->AddRemoveListener(this, 0, 0);
    playlist = nullptr;
    done.set_value();
    return 0;
  }
  RefPtr<PlaylistControl> playlist;
  std::promise<void> done;
};

TEST_F(PlaylistControlTest, TheLastReleaseMayHappenInsideADelivery) {
  LastHolderListener holder;
  // The listener holds the only reference; the test keeps none.
  holder.playlist = MakePlaylist(clock_);
  ASSERT_EQ(holder.playlist->AddRemoveListener(&holder, 1, 0), 0);
  ItemInfo item = NumberedItem(1);
  ASSERT_EQ(holder.playlist->AddItems(&item, 1, kPlaylistBottom, nullptr), 0);
  // done being set means the release happened inside the delivery without hanging.
  ASSERT_EQ(holder.done.get_future().wait_for(10s), std::future_status::ready);
}

TEST_F(PlaylistControlTest, ShutdownEmptiesTheListAndEndsDeliveries) {
  Listen();
  AddNumbered(3);
  // Waits until the additions' list has arrived before shutting down.
  listener_.WaitFor(1);
  ASSERT_EQ(playlist_->Shutdown(), 0);
  EXPECT_EQ(playlist_->GetCount(), 0);
  // The emptying may still reach the listener if its delivery had begun; nothing comes later.
  const auto lists = listener_.Lists();
  ASSERT_LE(lists.size(), 2u);
  if (lists.size() == 2) {
    EXPECT_EQ(Types(lists[1]), std::vector{PlaylistChangeType::kAllItemsRemoved});
  }
  // AddItems still returns 0 after shutdown, but no list is delivered for it within 50 ms.
  AddNumbered(1);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(listener_.Lists().size(), lists.size()) << "delivered after shutdown";
  // A second Shutdown also returns 0, while StartIdleScan after it is refused with kErrWrongState.
  EXPECT_EQ(playlist_->Shutdown(), 0);
  EXPECT_EQ(playlist_->StartIdleScan(), kErrWrongState);
}

// A part answering one interface id with itself.
inline constexpr Guid kIID_TestFace = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
// Answers kIID_TestFace through the Face list given to ComObject.
class TestPart final : public ComObject<TestPart, Face<MUnknown, kIID_TestFace>> {
 public:
  TestPart() = default;
};

TEST_F(PlaylistControlTest, UnknownRequestsFallThroughToThePartsNewestFirst) {
  RefPtr<MBaseObject> base;
  ASSERT_EQ(playlist_->QueryInterface(kIID_MBaseObject, base.PutVoid()), 0);
  void* none = nullptr;
  // Before any part is added, the playlist itself doesn't answer kIID_TestFace.
  EXPECT_EQ(playlist_->QueryInterface(kIID_TestFace, &none), kErrNoInterface);
  RefPtr<TestPart> older(new TestPart), newer(new TestPart);
  // Parts are added older first, and lookups try the newest first.
  ASSERT_EQ(base->AddPart(older->Identity()), 0);
  ASSERT_EQ(base->AddPart(newer->Identity()), 0);

  RefPtr<MUnknown> found;
  ASSERT_EQ(playlist_->QueryInterface(kIID_TestFace, found.PutVoid()), 0);
  EXPECT_EQ(found.Get(), newer->Identity());
  RefPtr<MUnknown> next;
  // Asking again after the part found goes on to the older one; after that, nothing is left.
  ASSERT_EQ(base->QueryInterfaceAfter(kIID_TestFace, next.PutVoid(), 1, found.Get()), 0);
  EXPECT_EQ(next.Get(), older->Identity());
  void* last = nullptr;
  EXPECT_EQ(base->QueryInterfaceAfter(kIID_TestFace, &last, 1, next.Get()), kErrNoInterface);
  // The playlist's own interfaces come first.
  RefPtr<MPlaylist> self;
  // A null 'after' starts with the playlist's own interfaces, so MPlaylist is the playlist itself.
  EXPECT_EQ(base->QueryInterfaceAfter(kIID_MPlaylist, self.PutVoid(), 1, nullptr), 0);
  EXPECT_EQ(self.Get(), static_cast<MPlaylist*>(playlist_.Get()));
}

}  // namespace
}  // namespace vk2::test
