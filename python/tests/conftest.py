from hypothesis import settings

# No example database left in the tree, and no deadline on a busy machine.
settings.register_profile("cmc7", database=None, deadline=None)
settings.load_profile("cmc7")
