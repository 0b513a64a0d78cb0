// PLACEHOLDER until the first window source exists.
namespace tarnwell { void UiPlaceholder() {} }
