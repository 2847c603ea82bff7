#pragma once
// The project's recipe objects, made by each project load and reached by the page tick.
class AdvanceRecipeManager;
class RecipeTable;

namespace recipeobjects {
// Replaces the objects with new ones that read their own files.
void create();
// The recipe table while one is loaded with records, else null.
RecipeTable *table();
// The advance recipes while groups are loaded, else null.
AdvanceRecipeManager *advance();
} // namespace recipeobjects
