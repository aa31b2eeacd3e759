/*
 * Checks a registry that finds classes by name, makes instances and answers questions about their
 * lineage. A small family of test classes is registered at namespace scope, before any test runs,
 * each naming its superclass as text. The tests then look classes up and compare the descriptions
 * by address, since a name has one description. The registry is shared by the whole program, so
 * names registered here carry a prefix that keeps them apart.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSClass.h"

namespace {

// The C++ inheritance from animal to dog to puppy is repeated by name in the registrations below,
// and the lineage checks go by those names.
class RegistryAnimal : public NSObject {
 public:
  NS_DECLARE_CLASS(RegistryAnimal)
};
class RegistryDog : public RegistryAnimal {
 public:
  NS_DECLARE_CLASS(RegistryDog)
};
class RegistryPuppy : public RegistryDog {
 public:
  NS_DECLARE_CLASS(RegistryPuppy)
};
// Made only through a factory: it has no default constructor.
class RegistryRock : public NSObject {
 public:
  explicit RegistryRock(int weight) : weight(weight) {}
  NS_DECLARE_CLASS(RegistryRock)
  int weight;
};

// The subclass is registered before its superclass on purpose: superclasses
// are found by name when asked.
NS_REGISTER_CLASS(NSClassDescription::of<RegistryPuppy>("RegistryPuppy", "RegistryDog"));
// The protocol, the bark selector and the class method are given to the dog alone, so a puppy that
// answers to them must have got them from its superclass.
NS_REGISTER_CLASS(NSClassDescription::of<RegistryDog>("RegistryDog", "RegistryAnimal")
                      .protocols({"RegistryBarking"})
                      .instanceSelectors({"bark"})
                      .classMethod("breedInfo", [] { return id(std::make_shared<RegistryDog>()); }));
// No superclass is named, and the lineage test expects NSObject in its place.
NS_REGISTER_CLASS(NSClassDescription::of<RegistryAnimal>("RegistryAnimal").instanceSelectors({"eat"}));
// The factory supplies the constructor's argument; finding the weight 7 later proves that the
// instance came from here.
NS_REGISTER_CLASS(NSClassDescription::of<RegistryRock>("RegistryRock").factory([] {
  return id(std::make_shared<RegistryRock>(7));
}));
// Registered without a C++ type or a factory, so there is nothing to build: the class can be
// found, but createInstance gives null.
NS_REGISTER_CLASS(NSClassDescription("RegistryAbstract"));

TEST(ClassRegistry, FindsClassesByNameAndMakesInstances) {
  const NSClass* puppy = NSClassFromString("RegistryPuppy");
  ASSERT_NE(puppy, nullptr);
  EXPECT_EQ(NSStringFromClass(puppy), "RegistryPuppy");
  auto instance = puppy->createInstance();
  ASSERT_TRUE(isKindOf<RegistryPuppy>(instance));
  // An instance leads back to the very description it was made from.
  EXPECT_EQ(NSClassOfObject(instance.get()), puppy);

  auto rock = as<RegistryRock>(NSClassFromString("RegistryRock")->createInstance());
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->weight, 7);

  const NSClass* abstract = NSClassFromString("RegistryAbstract");
  ASSERT_NE(abstract, nullptr);
  EXPECT_FALSE(abstract->canCreateInstances());
  EXPECT_EQ(abstract->createInstance(), nullptr);

  // Unknown and empty names both give null, and a null class gives an empty name.
  EXPECT_EQ(NSClassFromString("RegistryUnicorn"), nullptr);
  EXPECT_EQ(NSClassFromString(""), nullptr);
  EXPECT_EQ(NSStringFromClass(nullptr), "");
}

TEST(ClassRegistry, LineageAnswersThroughSuperclasses) {
  const NSClass* puppy = NSClassFromString("RegistryPuppy");
  const NSClass* dog = NSClassFromString("RegistryDog");
  const NSClass* animal = NSClassFromString("RegistryAnimal");
  const NSClass* root = NSClassFromString("NSObject");
  // All four are dereferenced below, so a missing one has to stop the test here.
  ASSERT_TRUE(puppy && dog && animal && root);

  EXPECT_EQ(puppy->superclass(), dog);
  EXPECT_EQ(animal->superclass(), root);
  EXPECT_EQ(root->superclass(), nullptr);

  struct Case {
    const NSClass* cls;
    bool barks, eats, subclassOfDog, hasBreedInfo;
  };
  const Case cases[] = {
      {puppy, true, true, true, true},
      {dog, true, true, true, true},
      {animal, false, true, false, false},
      {root, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls->name());
    EXPECT_EQ(c.cls->conformsToProtocol("RegistryBarking"), c.barks);
    EXPECT_EQ(c.cls->instancesRespondToSelector("bark"), c.barks);
    EXPECT_EQ(c.cls->instancesRespondToSelector("eat"), c.eats);
    // A class counts as a subclass of itself, so the dog's own row expects true, as does the
    // root's on the next line.
    EXPECT_EQ(c.cls->isSubclassOfClass(dog), c.subclassOfDog);
    EXPECT_TRUE(c.cls->isSubclassOfClass(root));
    EXPECT_EQ(c.cls->respondsToClassSelector("breedInfo"), c.hasBreedInfo);
    // Performing a class method that the lineage lacks gives null instead of failing.
    EXPECT_EQ(c.cls->performClassSelector("breedInfo") != nullptr, c.hasBreedInfo);
  }
  EXPECT_FALSE(puppy->isSubclassOfClass(nullptr));
}

TEST(ClassRegistry, SecondRegistrationOfANameKeepsTheFirst) {
  LogCapture log;
  const NSClass* first = NSClassFromString("RegistryDog");
  // The second description is of the animal type and has no protocols, so the protocol check below
  // would fail if it had replaced the first. The log capture has to exist before this call to
  // catch the message.
  const NSClass* again = NSRegisterClass(NSClassDescription::of<RegistryAnimal>("RegistryDog"));
  EXPECT_EQ(again, first);
  EXPECT_TRUE(first->conformsToProtocol("RegistryBarking"));
  EXPECT_TRUE(log.contains("RegistryDog is registered twice"));
}

TEST(ClassRegistry, SuperclassLoopsEndTheClimb) {
  // Each class names the other as its superclass. The questions must still return, and answer no,
  // as the climb never arrives at NSObject.
  NSRegisterClass(NSClassDescription("RegistryLoopA", "RegistryLoopB"));
  NSRegisterClass(NSClassDescription("RegistryLoopB", "RegistryLoopA"));
  const NSClass* a = NSClassFromString("RegistryLoopA");
  EXPECT_FALSE(a->conformsToProtocol("RegistryBarking"));
  EXPECT_FALSE(a->isSubclassOfClass(NSClassFromString("NSObject")));
}

TEST(ClassRegistry, ListsEveryClassByName) {
  auto classes = NSRegisteredClasses();
  std::vector<std::string> names;
  for (const NSClass* cls : classes) names.push_back(cls->name());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Only the presence of these names is checked, because other classes may be registered too, such
  // as the pair from the loop test.
  for (const char* expected : {"NSObject", "RegistryAnimal", "RegistryDog", "RegistryPuppy"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
}

}  // namespace
