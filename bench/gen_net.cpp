// gen_net: writes a realistic net for benchmarking, and the mailing list that it must produce.
//
//   gen_net [--listed N] RECORDS DIR [SEED]
//
// DIR receives NODEDUES.CFG (home net 2:250), N4F1A.IDX, N4F1A.NOD and EXPECTED.TXT, the list
// that `ndr-0003 RCF` must write for that net. The net has RECORDS node records (1 to 32767):
// about a quarter nodes spread over the node area, the rest points, 5 % deleted, and the records
// in shuffled order so that consecutive index entries jump around the node record file. With
// --listed N the index keeps only the entries of N records spread evenly through the node file
// (the others are emptied): a large file of which a report needs only a few records.
//
// The expected list is built from the generated field values with a plain blank trim of its own;
// it never runs the module's routines, so a fault there cannot hide itself.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nodes/node_record.h"
#include "testing/records.h"

namespace {

constexpr std::int16_t kZone = 2;
constexpr std::int16_t kNet = 250;
constexpr char kStem[] = "4F1A";  // 2 * 10000 + 250 in hexadecimal
constexpr int kNodeSlots = 10000;
constexpr int kMaxPointEntries = static_cast<int>(ndr::kHighestRecordNumber) - kNodeSlots;

// A small generator of our own, so the same seed gives the same net with any standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound).
  int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }
  bool Percent(int percent) { return Below(100) < percent; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(static_cast<int>(N))];
  }
  template <typename T>
  void Shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      std::swap(items[i - 1], items[static_cast<std::size_t>(Below(static_cast<int>(i)))]);
    }
  }

 private:
  std::uint64_t state_;
};

// clang-format off
const char* const kFirstNames[] = {
    "John", "Mary", "Robert", "Patricia", "Michael", "Linda", "William", "Barbara", "David",
    "Elizabeth", "Richard", "Susan", "Joseph", "Jessica", "Thomas", "Sarah", "Charles", "Karen",
    "Christopher", "Nancy", "Daniel", "Lisa", "Matthew", "Betty", "Anthony", "Dorothy", "Mark",
    "Sandra", "Donald", "Ashley", "Steven", "Kimberly", "Paul", "Donna", "Andrew", "Emily",
    "Joshua", "Michelle", "Kenneth", "Carol", "Kevin", "Amanda", "Brian", "Melissa", "George",
    "Deborah", "Timothy", "Stephanie", "Ronald", "Rebecca", "Jason", "Laura", "Jeffrey", "Helen",
    "Ryan", "Sharon", "Jacob", "Cynthia", "Gary", "Kathleen", "Nicholas", "Amy", "Eric", "Shirley",
    "Jonathan", "Angela", "Stephen", "Anna", "Larry", "Ruth", "Justin", "Brenda", "Scott",
    "Pamela", "Brandon", "Nicole", "Benjamin", "Katherine", "Samuel", "Virginia", "Gregory",
    "Catherine", "Frank", "Christine", "Alexander", "Samantha", "Raymond", "Debra", "Patrick",
    "Janet", "Jack", "Rachel", "Dennis", "Carolyn", "Jerry", "Emma", "Tyler", "Maria", "Aaron"};
const char* const kLastNames[] = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
    "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor",
    "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez",
    "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright",
    "Scott", "Torres", "Nguyen", "Hill", "Flores", "Green", "Adams", "Nelson", "Baker", "Hall",
    "Rivera", "Campbell", "Mitchell", "Carter", "Roberts", "Gomez", "Phillips", "Evans", "Turner",
    "Diaz", "Parker", "Cruz", "Edwards", "Collins", "Reyes", "Stewart", "Morris", "Morales",
    "Murphy", "Cook", "Rogers", "Gutierrez", "Ortiz", "Morgan", "Cooper", "Peterson", "Bailey",
    "Reed", "Kelly", "Howard", "Ramos", "Kim", "Cox", "Ward", "Richardson", "Watson", "Brooks",
    "Chavez", "Wood", "James", "Bennett", "Gray", "Mendoza", "Ruiz", "Hughes", "Price", "Alvarez",
    "Castillo", "Sanders", "Patel", "Myers", "Long", "Ross", "Foster", "Van der Berg-Hollister"};
const char* const kBoardWords[] = {
    "Castle", "Dragon", "Eagle", "Harbor", "Midnight", "Pirate", "Silicon", "Thunder",
    "Wizard", "Lighthouse", "Frontier", "Crossroads", "Outpost", "Rusty Modem", "Byte Shop",
    "Cellar", "Attic", "Spaceport", "Compass Rose", "Round Table"};
const char* const kBoardKinds[] = {"BBS", "Board", "Systems", "Online", "Net", "Exchange"};
const char* const kStreetNames[] = {
    "Main", "Oak", "Pine", "Maple", "Cedar", "Elm", "Washington", "Lake", "Hill", "Park",
    "Sunset", "Lincoln", "Jackson", "Church", "River", "Highland", "Spring", "Franklin",
    "Meadowbrook", "Shipley", "Forest", "Willow", "Ridge", "Valley View", "Madison", "Walnut",
    "Chestnut", "Jefferson", "Center", "Mill", "Prospect", "King George", "Old Country"};
const char* const kStreetKinds[] = {"Street", "St", "Avenue", "Ave", "Road", "Rd", "Drive",
                                    "Dr", "Lane", "Ln", "Boulevard", "Blvd", "Court", "Ct",
                                    "Place", "Way", "Circle", "Terrace", "Parkway"};
const char* const kUnits[] = {"Apt", "Suite", "Unit", "#"};
struct City { const char* name; const char* state; const char* zip; const char* area; };
const City kCities[] = {
    {"Springfield", "IL", "627", "217"},     {"Daly City", "CA", "940", "415"},
    {"San Francisco", "CA", "941", "415"},   {"Los Angeles", "CA", "900", "213"},
    {"Portland", "OR", "972", "503"},        {"Seattle", "WA", "981", "206"},
    {"Austin", "TX", "787", "512"},          {"Fort Worth", "TX", "761", "817"},
    {"Phoenix", "AZ", "850", "602"},         {"Denver", "CO", "802", "303"},
    {"Chicago", "IL", "606", "312"},         {"Minneapolis", "MN", "554", "612"},
    {"St. Louis", "MO", "631", "314"},       {"New Orleans", "LA", "701", "504"},
    {"Atlanta", "GA", "303", "404"},         {"Miami", "FL", "331", "305"},
    {"Charlotte", "NC", "282", "704"},       {"Richmond", "VA", "232", "804"},
    {"Baltimore", "MD", "212", "410"},       {"Philadelphia", "PA", "191", "215"},
    {"New York", "NY", "100", "212"},        {"Boston", "MA", "021", "617"},
    {"Providence", "RI", "029", "401"},      {"Hartford", "CT", "061", "860"},
    {"Burlington", "VT", "054", "802"},      {"Cleveland", "OH", "441", "216"},
    {"Detroit", "MI", "482", "313"},         {"Indianapolis", "IN", "462", "317"},
    {"Milwaukee", "WI", "532", "414"},       {"Omaha", "NE", "681", "402"},
    {"Salt Lake City", "UT", "841", "801"},  {"Albuquerque", "NM", "871", "505"},
    {"Anchorage", "AK", "995", "907"},       {"Honolulu", "HI", "968", "808"},
    {"Kansas City", "MO", "641", "816"},     {"Oklahoma City", "OK", "731", "405"},
    {"Rancho Palos Verdes", "CA", "902", "310"}, {"Winston-Salem", "NC", "271", "336"}};
// clang-format on

std::string Number(int value) { return std::to_string(value); }

std::string Digits(Random& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random.Below(10));
  return digits;
}

std::string MailName(Random& random) {
  const std::string first = random.Pick(kFirstNames);
  const std::string last = random.Pick(kLastNames);
  switch (random.Below(10)) {
    case 0:
      return std::string("The ") + random.Pick(kBoardWords) + " " + random.Pick(kBoardKinds);
    case 1:
      return last + ", " + first;  // a comma goes into the line as it stands
    case 2:
      return first + " " + static_cast<char>('A' + random.Below(26)) + ". " + last;
    default:
      return first + " " + last;
  }
}

std::string Street(Random& random) {
  if (random.Percent(6)) return "PO Box " + Number(1 + random.Below(9999));
  std::string street = Number(1 + random.Below(19999)) + " " + random.Pick(kStreetNames) + " " +
                       random.Pick(kStreetKinds);
  if (random.Percent(15))
    street += std::string(" ") + random.Pick(kUnits) + " " + Digits(random, 2);
  if (random.Percent(3)) street = "  " + street;  // entered with leading blanks
  return street;
}

std::string PostalCode(Random& random, const City& city) {
  std::string zip = city.zip + Digits(random, 2);
  if (random.Percent(20)) {
    zip += '-';
    zip += Digits(random, 4);
  }
  return zip;
}

std::string Phone(Random& random, const City& city) {
  if (random.Percent(4)) return "";  // no voice number given
  std::string phone = std::string(city.area) + "-" + Digits(random, 3) + "-" + Digits(random, 4);
  if (random.Percent(10)) phone = "1-" + phone;  // too long: cut to the field's 12 bytes
  return phone;
}

// The text that a field of `width` bytes holds: cut at its width; fill blanks follow it.
std::string Cut(const std::string& text, std::size_t width) { return text.substr(0, width); }

// What the list shows of a field: the stored text without leading and trailing blanks.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

ndr::testing::NodeSpec MakeRecord(Random& random, std::int16_t node, std::int16_t point) {
  const City& city = random.Pick(kCities);
  ndr::testing::NodeSpec node_fields;
  node_fields.zone = kZone;
  node_fields.net = kNet;
  node_fields.node = node;
  node_fields.point = point;
  node_fields.mail_name = Cut(MailName(random), ndr::kMailName.width);
  node_fields.street = Cut(Street(random), ndr::kStreet.width);
  node_fields.city = Cut(city.name, ndr::kCity.width);
  node_fields.state = city.state;
  node_fields.postal_code = Cut(PostalCode(random, city), ndr::kPostalCode.width);
  node_fields.phone = Cut(Phone(random, city), ndr::kPhone.width);
  node_fields.deleted = random.Percent(5) ? -1 : 0;
  return node_fields;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

int Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "gen_net: cannot %s %s\n", what, path.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int listed = 0;
  if (argc > 2 && std::string_view(argv[1]) == "--listed") {
    listed = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: gen_net [--listed N] RECORDS DIR [SEED]\n");
    return 2;
  }
  const int record_count = std::atoi(argv[1]);
  const std::string dir = std::string(argv[2]) + "/";
  Random random(argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 3);
  if (record_count < 1 || record_count > kNodeSlots + kMaxPointEntries) {
    std::fprintf(stderr, "gen_net: RECORDS must be 1 to %d\n", kNodeSlots + kMaxPointEntries);
    return 2;
  }

  // About a quarter nodes, the rest points, but never more points than the point area holds.
  const int node_count =
      std::min(kNodeSlots, std::max(record_count - kMaxPointEntries, record_count * 24 / 100));
  const int point_count = record_count - node_count;

  std::vector<int> node_numbers(kNodeSlots);
  for (int i = 0; i < kNodeSlots; ++i) node_numbers[static_cast<std::size_t>(i)] = i;
  random.Shuffle(node_numbers);
  node_numbers.resize(static_cast<std::size_t>(std::max(node_count, 1)));
  std::sort(node_numbers.begin(), node_numbers.end());

  // Record numbers in shuffled order: entry k names record numbers[k].
  std::vector<std::int16_t> record_numbers(static_cast<std::size_t>(record_count));
  for (int r = 0; r < record_count; ++r) {
    record_numbers[static_cast<std::size_t>(r)] = static_cast<std::int16_t>(r + 1);
  }
  random.Shuffle(record_numbers);

  std::vector<ndr::testing::NodeSpec> records(static_cast<std::size_t>(record_count));
  std::vector<std::int16_t> entries(kNodeSlots, 0);
  std::size_t next = 0;
  for (int i = 0; i < node_count; ++i) {
    const int node = node_numbers[static_cast<std::size_t>(i)];
    const std::int16_t record = record_numbers[next++];
    entries[static_cast<std::size_t>(node)] = record;
    records[static_cast<std::size_t>(record - 1)] =
        MakeRecord(random, static_cast<std::int16_t>(node), 0);
  }
  // Points hang off random nodes, listed in the order they joined, not by address.
  std::vector<int> points_of(kNodeSlots, 0);
  for (int i = 0; i < point_count; ++i) {
    const int host =
        node_numbers[static_cast<std::size_t>(random.Below(static_cast<int>(node_numbers.size())))];
    const int point = ++points_of[static_cast<std::size_t>(host)];
    const std::int16_t record = record_numbers[next++];
    entries.push_back(record);
    records[static_cast<std::size_t>(record - 1)] =
        MakeRecord(random, static_cast<std::int16_t>(host), static_cast<std::int16_t>(point));
  }

  if (listed > 0) {
    const int step = std::max(1, record_count / listed);
    for (std::int16_t& entry : entries) {
      if (entry != 0 && ((entry - 1) % step != 0 || (entry - 1) / step >= listed)) entry = 0;
    }
  }

  std::string config = ndr::testing::ConfigRecordBytes(0, 0, kZone, kNet) +
                       ndr::testing::ConfigRecordBytes(kZone, kNet);
  if (!WriteFile(dir + "NODEDUES.CFG", config)) return Fail("write", dir + "NODEDUES.CFG");
  const std::string index_path = dir + "N" + kStem + ".IDX";
  if (!WriteFile(index_path, ndr::testing::IndexBytes(entries))) return Fail("write", index_path);

  const std::string nodes_path = dir + "N" + kStem + ".NOD";
  std::FILE* nodes = std::fopen(nodes_path.c_str(), "wb");
  if (nodes == nullptr) return Fail("create", nodes_path);
  // Large writes, as a program that writes a whole file does; the page cache then holds the file
  // in large pieces, as it does after reading it from disk.
  std::setvbuf(nodes, nullptr, _IOFBF, 1 << 20);
  for (const auto& record : records) {
    const std::string bytes = ndr::testing::NodeRecordBytes(record);
    if (std::fwrite(bytes.data(), 1, bytes.size(), nodes) != bytes.size()) {
      std::fclose(nodes);
      return Fail("write", nodes_path);
    }
  }
  if (std::fclose(nodes) != 0) return Fail("write", nodes_path);

  std::string expected = "NET " + Number(kNet) + " MAILING LIST\r\n";
  for (const std::int16_t entry : entries) {
    if (entry == 0) continue;
    const auto& record = records[static_cast<std::size_t>(entry - 1)];
    if (record.deleted == -1) continue;
    const std::string* const columns[] = {&record.mail_name, &record.street,      &record.city,
                                          &record.state,     &record.postal_code, &record.phone};
    for (std::size_t c = 0; c < std::size(columns); ++c) {
      if (c > 0) expected += ',';
      expected += Trimmed(*columns[c]);
    }
    expected += "\r\n";
  }
  if (!WriteFile(dir + "EXPECTED.TXT", expected)) return Fail("write", dir + "EXPECTED.TXT");
  std::printf("%s: %d records (%d nodes, %d points), %zu index entries\n", dir.c_str(),
              record_count, node_count, point_count, entries.size());
  return 0;
}
