#pragma once

namespace vorn {

// Two streams sorted by one key, walked side by side a key at a time in the order of the
// key: the one walk every path of a comparison of lists makes, over the entries sorted
// whole (CompareLists) or over their keyed places (PlacePairing). Of the key that comes
// first at the head of either stream, `each(key)` is called with both streams begun on it;
// it takes every entry of that key from both (none where a stream has none of it), and
// gives false to end the walk there.
//
// A Stream has:
//   Key                          what tells a key's entries from the next key's
//   bool at_end() const          no entry left
//   bool KeyBefore(const Stream& other) const
//                                whether the key of its head comes before the other's
//   Key KeyOfHead() const        the key of its head
//   void BeginKey(const Key&)    from now on it gives the entries of that key, and then none
template <typename Stream, typename Each>
void WalkKeys(Stream& old_stream, Stream& new_stream, const Each& each) {
  while (!old_stream.at_end() || !new_stream.at_end()) {
    // Of a key at the head of both, the old stream's head tells it.
    const Stream& first =
        old_stream.at_end() || (!new_stream.at_end() && new_stream.KeyBefore(old_stream))
            ? new_stream
            : old_stream;
    const typename Stream::Key key = first.KeyOfHead();
    old_stream.BeginKey(key);
    new_stream.BeginKey(key);
    if (!each(key)) return;
  }
}

}  // namespace vorn
